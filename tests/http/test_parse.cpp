// Parsing received requests and answers.
#include <gtest/gtest.h>

#include <string>

#include "http/httpanswer.h"
#include "http/httprequest.h"

using namespace NHTTP;

// Each row pairs a start line with the status id, the numeric code and the version that the parser
// must report. The version is 11 for HTTP/1.1, 10 for HTTP/1.0 and 0 for "HTTP/2", the same values
// nVersionId gives. A code the table has no row for, such as 700, still parses, with id -1.
TEST(HttpParse, AnswerStatusLines) {
  const struct {
    const char* pszLine;
    int nId;
    int nCode;
    int nVersion;
  } kCases[] = {
      {"HTTP/1.1 200 OK", 2, 200, 11},
      {"HTTP/1.0 299 Whatever the server says", 46, 299, 10},
      {"HTTP/1.1 418 I'm a teapot", 14000, 418, 11},
      {"HTTP/1.1 700 Beyond", -1, 700, 11},
      {"HTTP/1.1 401", 17, 401, 11},  // the reason phrase may be missing
      {"HTTP/2 302 Found", 11, 302, 0},
  };
  for (const auto& c : kCases) {
    CHTTPAnswer answer;
    // The empty Content-Length and the blank line complete the head and fix the body at zero
    // bytes. Without the terminator the parse would fail as malformed, as the "no head terminator"
    // case below shows.
    std::string s = std::string(c.pszLine) + "\r\nContent-Length: 0\r\n\r\n";
    // nParse returns 0 on success. ASSERT stops the loop so that the later checks never read a
    // failed parse.
    ASSERT_EQ(answer.nParse(s), 0u) << c.pszLine;
    EXPECT_EQ(answer.nStatusId(), c.nId) << c.pszLine;
    EXPECT_EQ(answer.nStatusCode(), c.nCode) << c.pszLine;
    EXPECT_EQ(answer.nVersion(), c.nVersion) << c.pszLine;
    // sStatusLine keeps the line as received, without its CR LF, so a missing reason phrase stays
    // missing.
    EXPECT_EQ(answer.sStatusLine(), c.pszLine);
  }
}

TEST(HttpParse, MalformedMessages) {
  // The NUL row gives an explicit length of 29 so that the bytes after the NUL stay in the
  // message. Both 70000-byte heads fail as too large whether or not their blank line arrives, so
  // the size check does not wait for the end of the head.
  const struct {
    const char* pszComment;
    std::string sBytes;
    // Expected both as the return of nParse and as the code kept in dwError.
    std::uint32_t dwCode;
  } kCases[] = {
      {"no head terminator", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n", kErrMalformed},
      {"empty head", "\r\n\r\nHTTP/1.1 200 OK\r\n\r\n", kErrMalformed},
      {"start line without code", "HTTP/1.1 OK\r\n\r\n", kErrMalformed},
      {"code with letters", "HTTP/1.1 2x0 OK\r\n\r\n", kErrMalformed},
      {"header line without colon", "HTTP/1.1 200 OK\r\nJustText\r\n\r\n", kErrMalformed},
      {"header name with blank", "HTTP/1.1 200 OK\r\nBad Name: x\r\n\r\n", kErrMalformed},
      {"NUL in a header", std::string("HTTP/1.1 200 OK\r\nX-A: a\0b\r\n\r\n", 29), kErrMalformed},
      {"bare CR in a header", "HTTP/1.1 200 OK\r\nX-A: a\rb\r\n\r\n", kErrMalformed},
      {"differing lengths", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab",
       kErrMalformed},
      {"body cut short", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", kErrMalformed},
      {"chunk chain cut short", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nab",
       kErrMalformed},
      {"bad chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n-5\r\nabcde\r\n0\r\n\r\n",
       kErrMalformed},
      {"length beyond the cap", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\n", kErrTooLarge},
      {"head beyond the cap, cut", "HTTP/1.1 200 OK\r\nX: " + std::string(70000, 'a'), kErrTooLarge},
      {"head beyond the cap, whole", "HTTP/1.1 200 OK\r\nX: " + std::string(70000, 'a') + "\r\n\r\n",
       kErrTooLarge},
  };
  for (const auto& c : kCases) {
    CHTTPAnswer answer;
    EXPECT_EQ(answer.nParse(c.sBytes), c.dwCode) << c.pszComment;
    EXPECT_EQ(answer.dwError(), c.dwCode) << c.pszComment;
    EXPECT_FALSE(answer.sError().empty()) << c.pszComment;
  }
  // The message text is fixed and uses a Latin-1 byte. The literal is split because "\xE9e" would
  // be read as one hex escape that swallows the "e".
  CHTTPAnswer answer;
  answer.nParse("garbage");
  EXPECT_EQ(answer.sError(),
            "la requete HTTP est mal form\xE9"
            "e");
}

TEST(HttpParse, ManyHeadersAreRefused) {
  std::string s = "HTTP/1.1 200 OK\r\n";
  // Each line takes 9 to 13 bytes, so the head totals about 1.29 million bytes, well past the
  // default head cap.
  for (int i = 0; i < 100000; ++i) s += "X-H" + std::to_string(i) + ": v\r\n";
  s += "\r\n";
  CHTTPAnswer answer;
  SMessageLimits limits;
  limits.nMaxHeadBytes = s.size();  // not the head size: the line count stops it
  answer.SetLimits(limits);
  EXPECT_EQ(answer.nParse(s), kErrTooLarge);
  CHTTPAnswer defaults;  // and with the default limits the head size does
  EXPECT_EQ(defaults.nParse(s), kErrTooLarge);
}

// The hex sizes 4 and 5 give a 9-byte body. The "; ext" chunk extension is skipped and the trailer
// after the 0 chunk is consumed. The start of a second answer after the final blank line is left
// alone and does not cause an error.
TEST(HttpParse, ChunkedBodyAndExtraBytes) {
  CHTTPAnswer answer(kMimeTextPlain);
  std::string s =
      "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n"
      "4\r\nWiki\r\n5 ; ext\r\npedia\r\n0\r\nX-Trailer: t\r\n\r\nHTTP/1.1 200 OK\r\n";
  ASSERT_EQ(answer.nParse(s), 0u) << answer.sError();
  // sRawBody holds the bytes with the chunk framing removed. vContent decodes those same bytes as
  // text.
  EXPECT_EQ(answer.sRawBody(), "Wikipedia");
  EXPECT_EQ(answer.vContent().sText(), "Wikipedia");
}

TEST(HttpParse, AnswerUntilCloseTakesTheRest) {
  CHTTPAnswer answer;
  // With neither Content-Length nor chunking, the body runs to the end of the input.
  ASSERT_EQ(answer.nParse("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nall of it"), 0u);
  EXPECT_EQ(answer.vContent().sText(), "all of it");
  CHTTPAnswer head;
  // An answer to HEAD has no body even though it declares 50 bytes. Without this call the parser
  // would wait for those bytes and fail as cut short.
  head.SetRequestMethod(kMethodHead);
  ASSERT_EQ(head.nParse("HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\n"), 0u);
  EXPECT_TRUE(head.sRawBody().empty());
  head.Reset();  // the exchange's HEAD survives a reset of the message
  EXPECT_EQ(head.nParse("HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\n"), 0u);
}

// Interim answers (100 Continue, 103 Early Hints) come before the answer.
TEST(HttpParse, InterimAnswersAreSkipped) {
  // The 100 and 103 answers are dropped along with their headers, so Link is absent afterwards.
  // Only the 201 answer is kept.
  CHTTPAnswer answer;
  ASSERT_EQ(answer.nParse("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\n"
                          "HTTP/1.1 201 Created\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n\r\nok"),
            0u)
      << answer.sError();
  EXPECT_EQ(answer.nStatusCode(), 201);
  EXPECT_EQ(answer.sStatusLine(), "HTTP/1.1 201 Created");
  EXPECT_EQ(answer.vContent().sText(), "ok");
  EXPECT_EQ(answer.pGetHeaderByName("Link"), nullptr);
  EXPECT_EQ(CHTTPAnswer().nParse("HTTP/1.1 100 Continue\r\n\r\n"), kErrMalformed);  // no answer yet
}

// The two WWW-Authenticate lines merge into one header with three challenges. Commas inside quoted
// strings do not split anything, as "r, 1" and "auth,auth-int" show, and a bare scheme token such
// as Basic starts a new challenge.
TEST(HttpParse, TwoChallengeHeadersMerge) {
  CHTTPAnswer answer;
  std::string s =
      "HTTP/1.1 401 Unauthorized\r\n"
      "WWW-Authenticate: Digest realm=\"r, 1\", qop=\"auth,auth-int\", nonce=\"abc\", Basic realm=\"b\"\r\n"
      "WWW-Authenticate: Bearer error=\"invalid_token\", error_description=\"expired\"\r\n"
      "Content-Length: 0\r\n\r\n";
  ASSERT_EQ(answer.nParse(s), 0u) << answer.sError();
  const CHTTPHeader* p = answer.pGetHeader(kHdrWWWAuthenticate);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->nValues(), 3u);
  EXPECT_EQ(p->sValueText(0), "Digest");
  EXPECT_EQ(p->sParam(0, "realm"), "r, 1");
  EXPECT_EQ(p->sParam(0, "qop"), "auth,auth-int");
  EXPECT_EQ(p->aValues()[0].pParam("nonce")->dwKind, 29u);
  EXPECT_EQ(p->sValueText(1), "Basic");
  EXPECT_EQ(p->sParam(1, "realm"), "b");
  EXPECT_EQ(p->sValueText(2), "Bearer");
  EXPECT_EQ(p->sParam(2, "error_description"), "expired");
  // An index past the last challenge gives empty text rather than failing.
  EXPECT_EQ(p->sParam(5, "realm"), "");
}

TEST(HttpParse, HeaderValueSyntaxes) {
  CHTTPAnswer answer;
  std::string s =
      "HTTP/1.1 200 OK\r\n"
      "Content-Type: text/html; charset=\"ISO-8859-1\"\r\n"
      "Allow: GET, HEAD\r\n"
      "Allow: PUT\r\n"
      "Server: a\r\n"
      "Server: b\r\n"
      "X-Other: one; two\r\n"
      "Content-Length: 1\r\n\r\n\xE9";
  ASSERT_EQ(answer.nParse(s), 0u) << answer.sError();
  EXPECT_EQ(answer.nContentType(), kMimeTextHtml);
  // The charset "ISO-8859-1" maps to id 4, whose code page the tables test checks as 28591.
  EXPECT_EQ(answer.nBodyCharset(), 4);
  EXPECT_EQ(answer.vContent().sText(), "\xE9");  // Latin-1 to the host's code page
  const CHTTPHeader* pAllow = answer.pGetHeader(kHdrAllow);
  // Allow has the list syntax (9 in the tables test), so each line adds its values: GET and HEAD,
  // then PUT.
  ASSERT_EQ(pAllow->nValues(), 3u);  // list values gain
  // The token of PUT is 8, the same value as its method code.
  EXPECT_EQ(pAllow->aValues()[2].nToken, 8);
  // Server is not a list, so the second line replaces the first. Name lookup ignores case.
  EXPECT_EQ(answer.pGetHeaderByName("server")->sValueText(), "b");  // single values are replaced
  // A header missing from the table keeps its whole text, and the ';' does not split it into
  // parameters.
  EXPECT_EQ(answer.pGetHeaderByName("x-other")->sValueText(), "one; two");
}

// The query and the form-encoded body feed one parameter list of 3 entries. Both "%20" and "+"
// decode to a space.
TEST(HttpParse, RequestWithQueryAndForm) {
  CHTTPRequest request;
  std::string s =
      "POST /cb/path?code=a%20b&state=x+y HTTP/1.1\r\n"
      "Host: 127.0.0.1:5000\r\n"
      "Content-Type: application/x-www-form-urlencoded\r\n"
      "Content-Length: 9\r\n\r\nextra=%41";
  ASSERT_EQ(request.nParse(s), 0u) << request.sError();
  EXPECT_EQ(request.nMethod(), kMethodPost);
  EXPECT_EQ(request.sPath(), "/cb/path");
  ASSERT_EQ(request.aQuery().size(), 3u);
  EXPECT_EQ(*request.pQueryValue("code"), "a b");
  EXPECT_EQ(*request.pQueryValue("state"), "x y");
  EXPECT_EQ(*request.pQueryValue("extra"), "A");

  CHTTPRequest bad;
  // A bad percent escape in the query fails with its own code, not as malformed.
  EXPECT_EQ(bad.nParse("GET /?a=%zz HTTP/1.1\r\n\r\n"), kErrParameters);
  EXPECT_EQ(bad.sError(),
            "erreur lors du parsage des param\xE8"
            "tres");
  // A start line with a method and nothing else is refused. The same object is reused after its
  // earlier failed parse.
  EXPECT_EQ(bad.nParse("GET\r\n\r\n"), kErrMalformed);
  CHTTPRequest unknown;
  // An unknown method does not fail the parse; the method is just left unset.
  ASSERT_EQ(unknown.nParse("BREW /pot HTTP/1.1\r\n\r\n"), 0u);
  EXPECT_EQ(unknown.nMethod(), kMethodNotSet);
}

TEST(HttpParse, SetCookieGoesToTheJar) {
  CHTTPAnswer answer;
  std::string s =
      "HTTP/1.1 200 OK\r\n"
      "Set-Cookie: a=1; Path=/x; Domain=.Example.com; HttpOnly\r\n"
      "Set-Cookie: b=2; Expires=Wed, 09 Jun 2021 10:18:14 GMT; Secure\r\n"
      "Set-Cookie: novalue\r\n"
      "Content-Length: 0\r\n\r\n";
  // Each Set-Cookie line goes into the cookie jar, not into the headers. The line without '=' is
  // dropped, which leaves 2 cookies. The domain loses its leading dot and is lowercased.
  ASSERT_EQ(answer.nParse(s), 0u);
  ASSERT_EQ(answer.Cookies().nCount(), 2u);
  const SCookie& a = answer.Cookies().aCookies()[0];
  EXPECT_EQ(a.sDomain, "example.com");
  EXPECT_EQ(a.sPath, "/x");
  EXPECT_TRUE(answer.Cookies().aCookies()[1].bSecure);
  // sAllCookies joins name=value pairs with "; " in the order they were received.
  EXPECT_EQ(answer.Cookies().sAllCookies(), "a=1; b=2");
  EXPECT_EQ(answer.pGetHeader(kHdrSetCookie), nullptr);
}

// Every prefix of a message framed by length or chunks is refused; the whole
// message parses, and so does the whole message with more bytes after it.
TEST(HttpParse, PrefixesAtEveryByte) {
  // The first sample frames a 65-byte multipart body by its length. The second is chunked, with an
  // extension and a trailer.
  const std::string kSamples[] = {
      "HTTP/1.1 200 OK\r\nContent-Type: multipart/related; boundary=b; start=\"<r>\"\r\nContent-Length: "
      "65\r\n\r\n"
      "--b\r\nContent-ID: <r>\r\nContent-Type: text/plain\r\n\r\nroot\r\n--b--\r\n\r\n",
      "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n"
      "3\r\nabc\r\n2;x\r\nde\r\n0\r\nT: 1\r\n\r\n",
  };
  for (const std::string& s : kSamples) {
    CHTTPAnswer whole;
    ASSERT_EQ(whole.nParse(s), 0u) << whole.sError();
    // Bytes of a following message after a complete one do not make the parse fail.
    EXPECT_EQ(CHTTPAnswer().nParse(s + "HTTP/1.1 200 OK\r\n"), 0u);
    // n runs from 0, the empty input, to one byte short of the whole message. Every such prefix
    // must fail, so success is never reported before the last framing byte.
    for (std::size_t n = 0; n < s.size(); ++n) {
      CHTTPAnswer answer;
      EXPECT_NE(answer.nParse(std::string_view(s).substr(0, n)), 0u) << "prefix " << n << " of " << s;
    }
  }
}
