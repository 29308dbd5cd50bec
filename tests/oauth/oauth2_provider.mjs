// An OAuth 2 provider on 127.0.0.1 for the oauth suite: oauth2-mock-server
// with checks added through its event hooks, a protected resource, and token
// endpoints that misbehave on purpose. Prints "PORT <n>" first.
//
//   node oauth2_provider.mjs --secret S [--no-secret] [--ttl SECONDS]
//
//   /authorize, /token      the mock server's; a code must come back with its
//                           redirect_uri and PKCE verifier, the client secret
//                           must match (or be absent with --no-secret), a
//                           refresh token must be one issued here
//   /resource               200 with a token issued here, else 401
//   /fault/<kind>/token     html, badjson, refuse
//   --refresh-without-access  refresh answers carry no access_token
//   /stats                  what happened, as JSON
import http from "node:http";
import { OAuth2Server } from "oauth2-mock-server";

const args = process.argv.slice(2);
const opt = (name, def) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : def;
};
const expectedSecret = opt("--secret", "s3cret");
const noSecret = args.includes("--no-secret");
const ttl = Number(opt("--ttl", "3600"));
const refreshWithoutAccess = args.includes("--refresh-without-access");

const codes = new Map(); // code -> redirect_uri
const refreshTokens = new Set();
const accessTokens = new Set();
const stats = { authorize: 0, code: 0, refresh: 0, resource: 0, failures: [], secretsSeen: 0 };

const server = new OAuth2Server();
await server.issuer.keys.generate("RS256");
const service = server.service;

service.on("beforeAuthorizeRedirect", (redirect, req) => {
  stats.authorize++;
  const code = redirect.url.searchParams.get("code");
  if (!code) return;
  if (req.query.code_challenge_method !== "S256" || !req.query.code_challenge) {
    stats.failures.push("authorize without S256 challenge");
    redirect.url.searchParams.delete("code");
    redirect.url.searchParams.set("error", "invalid_request");
    return;
  }
  codes.set(code, req.query.redirect_uri);
});

service.on("beforeResponse", (response, req) => {
  const b = req.body;
  const refuse = (why) => {
    stats.failures.push(why);
    response.statusCode = 400;
    response.body = { error: "invalid_grant", error_description: why };
  };
  if ("client_secret" in b) stats.secretsSeen++;
  if (noSecret ? "client_secret" in b : b.client_secret !== expectedSecret) return refuse("client secret");
  if (b.grant_type === "authorization_code") {
    stats.code++;
    if (!codes.has(b.code)) return refuse("unknown code");
    if (codes.get(b.code) !== b.redirect_uri) return refuse("redirect_uri differs");
    if (!b.code_verifier) return refuse("no code_verifier");
    codes.delete(b.code);
  } else if (b.grant_type === "refresh_token") {
    stats.refresh++;
    if (!refreshTokens.has(b.refresh_token)) return refuse("unknown refresh token");
    refreshTokens.delete(b.refresh_token);
  }
  if (response.statusCode === 200 && refreshWithoutAccess && b.grant_type === "refresh_token") {
    response.body = { token_type: "Bearer" };
    return;
  }
  if (response.statusCode === 200) {
    response.body.expires_in = ttl;
    if (response.body.refresh_token) refreshTokens.add(response.body.refresh_token);
    accessTokens.add(response.body.access_token);
  }
});

const handler = service.requestHandler;
const reply = (res, status, type, body) => {
  res.writeHead(status, { "Content-Type": type, "Content-Length": Buffer.byteLength(body) });
  res.end(body);
};

const front = http.createServer((req, res) => {
  const url = new URL(req.url, "http://127.0.0.1");
  if (url.pathname === "/stats") return reply(res, 200, "application/json", JSON.stringify(stats));
  if (url.pathname === "/resource") {
    stats.resource++;
    const auth = req.headers.authorization || "";
    const token = auth.replace(/^Bearer /i, "") || url.searchParams.get("access_token") || "";
    if (!accessTokens.has(token))
      return reply(res, 401, "application/json", '{"error":"invalid_token"}');
    return reply(res, 200, "application/json", JSON.stringify({ ok: true, scheme: auth.split(" ")[0] }));
  }
  const fault = url.pathname.match(/^\/fault\/([a-z]+)\/token$/);
  if (fault) {
    const kind = fault[1];
    if (kind === "html") return reply(res, 200, "text/html", "<html><body>access_token=leaked</body></html>");
    if (kind === "badjson") return reply(res, 200, "application/json", '{"access_token": "leaked-secret-token", ');
    if (kind === "refuse")
      return reply(res, 400, "application/json", '{"error":"invalid_client","error_description":"client refused"}');
  }
  return handler(req, res);
});

front.listen(0, "127.0.0.1", () => {
  server.issuer.url = `http://127.0.0.1:${front.address().port}`;
  console.log(`PORT ${front.address().port}`);
});
