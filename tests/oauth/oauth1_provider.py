#!/usr/bin/python3
"""An OAuth 1.0a provider on 127.0.0.1 whose signature checks are oauthlib's.

Prints "PORT <n>" first. Every request must carry a signature that
oauthlib's SignatureOnlyEndpoint accepts:
  POST /request_token   signed with no token      -> a request token and secret
  POST /access_token    signed with that token    -> an access token and secret
  *    /resource...     signed with an access token (or the fixed one) -> JSON
A request that fails the check gets 401 "oauth_problem=signature_invalid".
/request_token?mode=json answers JSON instead of a form (a broken provider).
"""
import json
import secrets
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from oauthlib.oauth1 import RequestValidator, SignatureOnlyEndpoint

CLIENTS = {"consumer-key": "consumer secret&/~"}
FIXED = {"fixed-token": "fixed secret"}
LOCK = threading.Lock()
TOKENS = {}  # token -> (secret, kind)
NONCES = set()


class Validator(RequestValidator):
    enforce_ssl = False

    def check_client_key(self, key):
        return True

    def check_request_token(self, token):
        return True

    def check_access_token(self, token):
        return True

    def check_nonce(self, nonce):
        return True

    def validate_client_key(self, client_key, request):
        return client_key in CLIENTS

    def get_client_secret(self, client_key, request):
        return CLIENTS.get(client_key, "dummy")

    @property
    def dummy_client(self):
        return "dummy"

    def validate_timestamp_and_nonce(self, client_key, timestamp, nonce, request, request_token=None,
                                     access_token=None):
        with LOCK:
            if (client_key, timestamp, nonce) in NONCES:
                return False
            NONCES.add((client_key, timestamp, nonce))
        return True

    def get_access_token_secret(self, client_key, token, request):
        with LOCK:
            if token in FIXED:
                return FIXED[token]
            return TOKENS.get(token, ("dummy", ""))[0]


ENDPOINT = SignatureOnlyEndpoint(Validator())


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, status, body, ctype="application/x-www-form-urlencoded"):
        data = body.encode()
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def handle_any(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length).decode() if length else ""
        uri = "http://" + self.headers["Host"] + self.path
        headers = {k: v for k, v in self.headers.items()}
        ok, req = ENDPOINT.validate_request(uri, self.command, body or None, headers)
        token = req.resource_owner_key if req is not None else None
        path = self.path.split("?")[0]
        if not ok:
            return self.reply(401, "oauth_problem=signature_invalid")
        if path == "/request_token":
            if token:
                return self.reply(401, "oauth_problem=token_rejected")
            if "mode=json" in self.path:
                return self.reply(200, '{"oauth_token": "x"}', "application/json")
            new, secret = "rt-" + secrets.token_hex(8), "request secret " + secrets.token_hex(4)
            with LOCK:
                TOKENS[new] = (secret, "request")
            return self.reply(200, "oauth_token=%s&oauth_token_secret=%s&oauth_callback_confirmed=true"
                              % (new, secret.replace(" ", "+")))
        with LOCK:
            kind = TOKENS.get(token, ("", ""))[1]
        if path == "/access_token":
            if kind != "request":
                return self.reply(401, "oauth_problem=token_rejected")
            new, secret = "at-" + secrets.token_hex(8), "access/secret~" + secrets.token_hex(4)
            with LOCK:
                TOKENS[new] = (secret, "access")
                del TOKENS[token]
            return self.reply(200, "oauth_token=%s&oauth_token_secret=%s" % (new, secret.replace("/", "%2F")))
        if kind != "access" and token not in FIXED and token:
            return self.reply(401, "oauth_problem=token_rejected")
        answer = {"method": self.command, "path": self.path, "token": token or "", "body": body}
        return self.reply(200, json.dumps(answer), "application/json")

    do_GET = do_POST = do_PUT = do_DELETE = handle_any


def main():
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
