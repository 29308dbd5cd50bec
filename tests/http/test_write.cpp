// Writing requests and answers.
#include <gtest/gtest.h>

#include <string>

#include "http/httpanswer.h"
#include "http/httprequest.h"

using namespace NHTTP;

namespace {
std::string Write(CHTTPBase& message, const CHostVariant& vBody = CHostVariant()) {
  std::string s;
  EXPECT_EQ(message.nWrite(vBody, s), 0u) << message.sError();
  return s;
}
}  // namespace

TEST(HttpWrite, GetWithQuery) {
  CHTTPRequest request(kMimeTextPlain, kMethodGet, "/api/items");
  request.SetServer("example.org", 8080, false);
  request.AddQueryParameter("q", "a b-c");
  request.AddQueryParameter("raw name", "x&y", 0x0F);  // name not encoded: the target encoding still applies
  request.SetHeader(kHdrUserAgent, "QUIRN/11");
  EXPECT_EQ(Write(request),
            "GET /api/items?q=a%20b%2dc&raw%20name=x%26y HTTP/1.1\r\n"
            "Host: example.org:8080\r\nUser-Agent: QUIRN/11\r\n\r\n");
}

TEST(HttpWrite, MethodFollowsTheBody) {
  CHTTPRequest post(kMimeJson, kMethodNotSet, "/p");
  std::string s = Write(post, CHostVariant("{\"a\":1}"));
  EXPECT_EQ(s,
            "POST /p HTTP/1.1\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: "
            "7\r\n\r\n{\"a\":1}");
  EXPECT_EQ(post.nMethod(), kMethodPost);
  CHTTPRequest get(kMimeJson, kMethodNotSet, "/g");
  EXPECT_EQ(Write(get), "GET /g HTTP/1.1\r\n\r\n");  // no body: both content headers go
  CHTTPRequest empty(kMimeJson, kMethodPost, "/e");
  EXPECT_EQ(Write(empty), "POST /e HTTP/1.1\r\nContent-Length: 0\r\n\r\n");  // servers want a length
}

TEST(HttpWrite, BodyKindsGiveTheType) {
  CHTTPRequest bytes(0, kMethodPut, "/b");
  CHostVariant vBytes;
  vBytes.SetBytes("\x00\x01\x02", 3);
  EXPECT_EQ(
      Write(bytes, vBytes),
      std::string("PUT /b HTTP/1.1\r\nContent-Type: application/octet-stream\r\nContent-Length: 3\r\n\r\n"
                  "\x00\x01\x02",
                  81));
  CHTTPRequest text(0, kMethodPut, "/t");
  std::string s = Write(text, CHostVariant("caf\xE9"));  // host text (Windows-1252) goes out as UTF-8
  EXPECT_NE(s.find("Content-Type: text/plain; charset=utf-8\r\nContent-Length: 5\r\n\r\ncaf\xC3\xA9"),
            std::string::npos)
      << s;
  CHTTPRequest file(0, kMethodPut, "/f");
  CHostVariant vFile;
  vFile.SetFile("page.html", {'<', 'p', '>'}, true);
  EXPECT_NE(Write(file, vFile).find("Content-Type: text/html; charset=utf-8\r\nContent-Length: 3\r\n\r\n<p>"),
            std::string::npos);
}

TEST(HttpWrite, FormRequestSendsItsParameters) {
  CHTTPRequest form(kMimeFormUrlEncoded, kMethodPost, "/token");
  form.AddQueryParameter("grant_type", "authorization_code");
  form.AddQueryParameter("code", "a/b");
  EXPECT_EQ(Write(form),
            "POST /token HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded; charset=utf-8\r\n"
            "Content-Length: 44\r\n\r\ngrant%5ftype=authorization%5fcode&code=a%2fb");
}

TEST(HttpWrite, Answer) {
  CHTTPAnswer answer(kMimeTextHtml);
  answer.SetStatus(kStatusOk);
  EXPECT_EQ(
      Write(answer, CHostVariant("<p>ok</p>")),
      "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 9\r\n\r\n<p>ok</p>");
  CHTTPAnswer error(kMimeTextHtml);
  error.SetStatus(kStatusInternalError);
  EXPECT_EQ(Write(error), "HTTP/1.1 500 Internal Server Error\r\n\r\n");
}

TEST(HttpWrite, CredentialsAndParameters) {
  CHTTPRequest request(kMimeTextPlain, kMethodGet, "/");
  CHTTPHeader& h = request.Body().Headers().Ensure(kHdrAuthorization);
  h.AddValue("Digest");
  for (auto [pszName, pszValue] : {std::pair{"username", "u"},
                                   {"realm", "r"},
                                   {"algorithm", "MD5"},
                                   {"qop", "auth"},
                                   {"nc", "00000001"},
                                   {"cnonce", "c"}})
    h.SetParam(pszName, pszValue);
  request.SetHeaderByName("X-List", "a");
  EXPECT_EQ(Write(request),
            "GET / HTTP/1.1\r\nAuthorization: Digest username=\"u\", realm=\"r\", algorithm=MD5, qop=auth, "
            "nc=00000001, cnonce=\"c\"\r\nX-List: a\r\n\r\n");
}

// Header text that would start a line of its own is refused, whatever its source.
TEST(HttpWrite, RefusesLineBreaksInHeaders) {
  const struct {
    const char* pszName;
    std::string sValue;
  } kCases[] = {
      {"X-Formula", "v\r\nInjected: 1"},
      {"X-Formula", "v\nx"},
      {"X-Formula", std::string("v\0x", 3)},
      {"Bad Name", "v"},
      {"Bad\r\nName", "v"},
      {"Authorization", "Bearer t\rx"},
  };
  for (const auto& c : kCases) {
    CHTTPRequest request(kMimeTextPlain, kMethodGet, "/");
    request.SetHeaderByName(c.pszName, c.sValue);
    std::string s;
    EXPECT_EQ(request.nWrite(CHostVariant(), s), kErrHeaderText) << c.pszName;
    EXPECT_TRUE(s.empty());
  }
  CHTTPRequest cookie(kMimeTextPlain, kMethodGet, "/");
  cookie.Cookies().Put(SCookie{"a", "1\r\nX: y", "", "", false, false});
  std::string s;
  EXPECT_EQ(cookie.nWrite(CHostVariant(), s), kErrHeaderText);
  CHTTPRequest method(kMimeTextPlain, kMethodGet, "/");
  method.SetMethod(std::string_view("GET / HTTP/1.1\r\nX:"));  // not a method: the request falls back to GET
  ASSERT_EQ(method.nWrite(CHostVariant(), s), 0u);
  EXPECT_EQ(s.find("X:"), std::string::npos);
}

TEST(HttpWrite, TargetBytesAreEncoded) {
  const struct {
    const char* pszPath;
    const char* pszTarget;
  } kCases[] = {
      {"/a b", "/a%20b"},
      {"/x\r\nHost: evil", "/x%0D%0AHost:%20evil"},
      {"/keep%2Fthis/%41", "/keep%2Fthis/%41"},
      {"/lone%zz%", "/lone%25zz%25"},
      {"/frag#x", "/frag%23x"},
      {"/caf\xE9", "/caf%E9"},
      {"/ok-._~!$&'()*+,;=:@", "/ok-._~!$&'()*+,;=:@"},
      {"", "/"},
  };
  for (const auto& c : kCases) {
    CHTTPRequest request(kMimeTextPlain, kMethodGet, c.pszPath);
    EXPECT_EQ(request.sTarget(), c.pszTarget) << c.pszPath;
  }
  CHTTPRequest query(kMimeTextPlain, kMethodGet, "/");
  query.AddQueryParameter("a b", "c\r\nd", 0);  // asked not to encode: still no raw CR LF on the wire
  EXPECT_EQ(query.sTarget(), "/?a%20b=c%0D%0Ad");
}

TEST(HttpWrite, TargetFromAbsoluteUrl) {
  CHTTPRequest request;
  ASSERT_TRUE(request.bSetTarget("HTTPS://api.example.com:8443/v1?key=a%20b#frag"));
  EXPECT_EQ(request.sHost(), "api.example.com");
  EXPECT_EQ(request.nPort(), 8443u);
  EXPECT_TRUE(request.bTls());
  EXPECT_EQ(request.sPath(), "/v1");
  ASSERT_EQ(request.aQuery().size(), 1u);
  EXPECT_EQ(request.aQuery()[0].sValue, "a b");
  EXPECT_EQ(request.sUrl(), "https://api.example.com:8443/v1?key=a%20b");

  const struct {
    const char* pszUrl;
    const char* pszHost;
    std::uint32_t nPort;
    bool bTls;
    const char* pszPath;
  } kCases[] = {
      {"http://h", "h", 80, false, "/"},
      {"https://h?x=1", "h", 443, true, "/"},
      {"http://user:p%40ss@h:81/p", "h", 81, false, "/p"},
      {"http://[::1]:9000/six", "::1", 9000, false, "/six"},
      {"/only/a/path", "::1", 9000, false, "/only/a/path"},  // keeps the server of the previous case
  };
  CHTTPRequest r;
  for (const auto& c : kCases) {
    std::string sUser, sPassword;
    ASSERT_TRUE(r.bSetTarget(c.pszUrl, &sUser, &sPassword)) << c.pszUrl;
    EXPECT_EQ(r.sHost(), c.pszHost) << c.pszUrl;
    EXPECT_EQ(r.nPort(), c.nPort) << c.pszUrl;
    EXPECT_EQ(r.bTls(), c.bTls) << c.pszUrl;
    EXPECT_EQ(r.sPath(), c.pszPath) << c.pszUrl;
    if (std::string(c.pszUrl).find('@') != std::string::npos) {
      EXPECT_EQ(sUser, "user");
      EXPECT_EQ(sPassword, "p@ss");
    }
  }
  for (const char* pszBad : {"http://", "http://h:0/", "http://h:99999/", "http://h:8x/", "http://a b/"})
    EXPECT_FALSE(CHTTPRequest().bSetTarget(pszBad)) << pszBad;
}

TEST(HttpWrite, WriteThenParseKeepsTheMessage) {
  CHTTPRequest request(kMimeXml, kMethodPost, "/soap");
  request.SetServer("127.0.0.1", 8000, false);
  request.SetHeader(kHdrAccept, "text/xml; q=0.9, application/xml");
  request.SetHeaderByName("SOAPAction", "\"urn:x\"");
  std::string s = Write(request, CHostVariant("<a>\xE9</a>"));
  CHTTPRequest parsed;
  ASSERT_EQ(parsed.nParse(s), 0u) << parsed.sError();
  EXPECT_EQ(parsed.sPath(), "/soap");
  EXPECT_EQ(parsed.nContentType(), kMimeXml);
  EXPECT_EQ(parsed.vContent().sText(), "<a>\xE9</a>");
  EXPECT_EQ(parsed.pGetHeader(kHdrAccept)->nValues(), 2u);
  EXPECT_EQ(parsed.pGetHeader(kHdrAccept)->sParam(0, "q"), "0.9");
  EXPECT_EQ(parsed.pGetHeader(kHdrHost)->sValueText(), "127.0.0.1:8000");
}

// A chunked answer is written back whole under its length: the chunked
// coding it was read with must not stay in its headers.
TEST(HttpWrite, ChunkedAnswerWrittenBackReadsBack) {
  CHTTPAnswer answer;
  ASSERT_EQ(answer.nParse("HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\n"
                          "Transfer-Encoding: chunked\r\n\r\n4\r\nWiki\r\n5\r\npedia\r\n0\r\n\r\n"),
            0u);
  std::string s = Write(answer);
  EXPECT_EQ(s.find("Transfer-Encoding"), std::string::npos) << s;
  CHTTPAnswer again;
  ASSERT_EQ(again.nParse(s), 0u) << s;
  EXPECT_EQ(again.vContent().sText(), "Wikipedia");
}

// The fields of a form go out once, in the body, however often the request
// is written: read from the wire, or sent again after a redirect gave it a
// query of its own.
TEST(HttpWrite, FormFieldsGoOutOnceOnEveryWrite) {
  CHTTPRequest parsed;
  ASSERT_EQ(
      parsed.nParse("POST /cb?code=1 HTTP/1.1\r\nHost: h\r\n"
                    "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 7\r\n\r\nf=2&g=3"),
      0u);
  ASSERT_NE(parsed.pQueryValue("f"), nullptr);  // the reader sees the fields among the parameters
  std::string s = Write(parsed);
  EXPECT_EQ(s.rfind("POST /cb?code=1 HTTP/1.1\r\n", 0), 0u) << s;
  EXPECT_EQ(s.substr(s.size() - 11), "\r\n\r\nf=2&g=3") << s;
  EXPECT_EQ(Write(parsed), s);

  CHTTPRequest form(kMimeFormUrlEncoded, kMethodPost);
  ASSERT_TRUE(form.bSetTarget("http://h/token?api=2"));
  form.AddQueryParameter("grant", "a b");
  s = Write(form);
  EXPECT_EQ(s.rfind("POST /token?api=2 HTTP/1.1\r\n", 0), 0u) << s;
  EXPECT_EQ(s.substr(s.size() - 15), "\r\n\r\ngrant=a%20b") << s;
  EXPECT_EQ(Write(form), s);
  ASSERT_TRUE(form.bSetTarget("/next?step=3"));  // a redirect on the same server
  s = Write(form);
  EXPECT_EQ(s.rfind("POST /next?step=3 HTTP/1.1\r\n", 0), 0u) << s;
  EXPECT_EQ(s.substr(s.size() - 15), "\r\n\r\ngrant=a%20b") << s;
}

// A target's query goes out with the escapes it came with; parameters added
// one by one are encoded.
TEST(HttpWrite, QueryOfATargetKeepsItsEscapes) {
  CHTTPRequest request;
  ASSERT_TRUE(request.bSetTarget("http://h/p?q=%C3%A9&r=a+b&s=~x&flag&t=%2f"));
  EXPECT_EQ(*request.pQueryValue("q"), "\xC3\xA9");
  EXPECT_EQ(*request.pQueryValue("r"), "a b");
  request.AddQueryParameter("added", "\xC3\xA9");
  EXPECT_EQ(request.sTarget(), "/p?q=%C3%A9&r=a+b&s=~x&flag&t=%2f&added=%c3%a9");
  CHTTPRequest parsed;
  ASSERT_EQ(parsed.nParse("GET /p?sig=a%2Bb%3D HTTP/1.1\r\n\r\n"), 0u);
  EXPECT_EQ(Write(parsed), "GET /p?sig=a%2Bb%3D HTTP/1.1\r\n\r\n");
}

// A message read and written back writes the same bytes once read again
// (found by fuzzing: an empty list line, a parameter name that is no token,
// a quote that is never closed, cookies an answer sets).
TEST(HttpWrite, WritingIsStableAfterOneRead) {
  const char* kAnswers[] = {
      "HTTP/1.1 200 OK\r\nAccept: text/html;q=0.9, */*\r\nAccept: \r\nContent-Length: 0\r\n\r\n",
      "HTTP/1.1 200 OK\r\nContent-Type: text/plain; bad>\"\r\nContent-Length: 2\r\n\r\nok",
      "HTTP/1.1 200 OK\r\nContent-Type: text/pl\"ain; x=1\r\nContent-Length: 2\r\n\r\nok",  // never closed
      "HTTP/1.1 200 OK\r\nSet-Cookie: a=1\r\nSet-Cookie: a=1; Path=/x\r\nCookie: c=3\r\nContent-Length: "
      "0\r\n\r\n",
  };
  for (const char* psz : kAnswers) {
    CHTTPAnswer first;
    ASSERT_EQ(first.nParse(psz), 0u) << psz;
    std::string s = Write(first);
    CHTTPAnswer again;
    ASSERT_EQ(again.nParse(s), 0u) << s;
    EXPECT_EQ(Write(again), s) << psz;
  }
}

// A request's cookies and a Cookie header of its own go out as one line.
TEST(HttpWrite, OneCookieLinePerRequest) {
  CHTTPRequest request(kMimeTextPlain, kMethodGet, "/");
  request.SetServer("h", 80, false);
  request.SetHeader(kHdrAccept, "*/*");
  request.SetHeaderByName("Cookie", "own=1");
  request.Cookies().Put(SCookie{"jar", "2", "", "", false, false});
  EXPECT_EQ(Write(request), "GET / HTTP/1.1\r\nHost: h\r\nAccept: */*\r\nCookie: jar=2; own=1\r\n\r\n");
}

// The cookies of an answer go back out as the server set them, not as the
// "Cookie" header of a request.
TEST(HttpWrite, AnswerCookiesAreWrittenAsSetCookie) {
  CHTTPAnswer answer;
  ASSERT_EQ(
      answer.nParse("HTTP/1.1 200 OK\r\nSet-Cookie: a=1; Path=/x; Domain=.Example.com; Secure; HttpOnly\r\n"
                    "Set-Cookie: b=2\r\nContent-Length: 0\r\n\r\n"),
      0u);
  EXPECT_EQ(
      Write(answer),
      "HTTP/1.1 200 OK\r\nSet-Cookie: a=1; Domain=.example.com; Path=/x; Secure\r\nSet-Cookie: b=2\r\n\r\n");
}
