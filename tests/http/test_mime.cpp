// MIME bodies: transfer encodings, multipart decoding and form-data writing.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "http/formdata.h"
#include "http/httpanswer.h"
#include "http/mimeentity.h"

using namespace NHTTP;

namespace {

// Wraps a body in a 200 answer with its Content-Type and an exact Content-Length, so nParse sees
// the whole body.
std::string Answer(const std::string& sContentType, const std::string& sBody) {
  return "HTTP/1.1 200 OK\r\nContent-Type: " + sContentType +
         "\r\nContent-Length: " + std::to_string(sBody.size()) + "\r\n\r\n" + sBody;
}

// A preamble and an epilogue surround two parts, which parsing must skip. The second part is
// base64 "AAEC", read back as the bytes 0, 1, 2.
const std::string kTwoParts =
    "preamble\r\n--XyZ\r\nContent-Type: text/plain\r\nContent-ID: <a@x>\r\n\r\nfirst\r\n"
    "--XyZ\r\nContent-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n"
    "Content-ID: <b@x>\r\n\r\nAAEC\r\n--XyZ--\r\nepilogue";

// Equal when both hold the same bytes or both the same text; a bytes value never equals a text
// one.
bool Same(const CHostVariant& a, const CHostVariant& b) {
  if (a.bIsBytes() || b.bIsBytes()) return a.bIsBytes() == b.bIsBytes() && a.abBytes() == b.abBytes();
  return a.sText() == b.sText();
}

}  // namespace

TEST(HttpMime, QuotedAndUnquotedBoundaries) {
  // The quoted and unquoted boundary forms must give the same two parts.
  for (const char* pszType : {"multipart/mixed; boundary=XyZ", "multipart/mixed; boundary=\"XyZ\""}) {
    CHTTPAnswer answer;
    ASSERT_EQ(answer.nParse(Answer(pszType, kTwoParts)), 0u) << answer.sError();
    const auto& aParts = answer.Body().aParts();
    ASSERT_EQ(aParts.size(), 2u) << pszType;
    EXPECT_EQ(aParts[0].vContent().sText(), "first");
    ASSERT_TRUE(aParts[1].vContent().bIsBytes());
    EXPECT_EQ(aParts[1].vContent().abBytes(), (std::vector<std::uint8_t>{0, 1, 2}));
    EXPECT_TRUE(answer.vContent().bIsEmpty());  // multipart other than related: no main content
  }
}

TEST(HttpMime, RelatedStartPart) {
  CHTTPAnswer answer;
  // start picks the part with that Content-ID as the answer's main content; a start that matches
  // no part leaves it empty.
  ASSERT_EQ(answer.nParse(Answer("multipart/related; boundary=XyZ; start=\"<a@x>\"", kTwoParts)), 0u);
  EXPECT_EQ(answer.vContent().sText(), "first");
  CHTTPAnswer second;
  ASSERT_EQ(second.nParse(Answer("multipart/related; boundary=XyZ; start=\"<b@x>\"", kTwoParts)), 0u);
  EXPECT_TRUE(second.vContent().bIsBytes());
  CHTTPAnswer none;
  ASSERT_EQ(none.nParse(Answer("multipart/related; boundary=XyZ; start=\"<c@x>\"", kTwoParts)), 0u);
  EXPECT_TRUE(none.vContent().bIsEmpty());
}

TEST(HttpMime, TransferEncodingsMatchExactly) {
  const struct {
    const char* pszEncoding;
    const char* pszBody;
    const char* pszContent;
  } kCases[] = {
      {"base64", "aGVs\r\nbG8=", "hello"},
      {"BASE64", "aGVsbG8=", "aGVsbG8="},  // names are matched exactly, as the peers of this module send them
      {"quoted-printable", "caf=C3=A9 =\r\nsoft=3D", "caf\xE9 soft="},
      {"7bit", "plain", "plain"},
      {"x-unknown", "as is", "as is"},
  };
  // Each body is a single part under the given encoding. Unknown names pass the text through as
  // received.
  for (const auto& c : kCases) {
    std::string sBody =
        std::string("--b\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: ") +
        c.pszEncoding + "\r\n\r\n" + c.pszBody + "\r\n--b--\r\n";
    CHTTPAnswer answer;
    ASSERT_EQ(answer.nParse(Answer("multipart/mixed; boundary=b", sBody)), 0u) << c.pszEncoding;
    EXPECT_EQ(answer.Body().aParts().at(0).vContent().sText(), c.pszContent) << c.pszEncoding;
  }
}

// Compressed bytes are neither text of a charset nor parts to split: they
// stay as received, and a message written back carries them unchanged.
TEST(HttpMime, ContentEncodingIsNotUndone) {
  const std::string sGzip("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\xe9\xff", 12);
  // Even text, JSON and multipart types keep a gzip body as bytes, neither charset-converted nor
  // split into parts.
  for (const char* pszType : {"application/octet-stream", "text/html; charset=utf-8", "application/json",
                              "multipart/mixed; boundary=b"}) {
    std::string s = "HTTP/1.1 200 OK\r\nContent-Type: " + std::string(pszType) +
                    "\r\nContent-Encoding: gzip\r\nContent-Length: 12\r\n\r\n" + sGzip;
    CHTTPAnswer answer;
    ASSERT_EQ(answer.nParse(s), 0u) << pszType << ": " << answer.sError();
    ASSERT_TRUE(answer.vContent().bIsBytes()) << pszType;
    const auto& ab = answer.vContent().abBytes();
    EXPECT_EQ(std::string(ab.begin(), ab.end()), sGzip) << pszType;
    std::string sWritten;
    ASSERT_EQ(answer.nWrite(CHostVariant(), sWritten), 0u) << answer.sError();
    EXPECT_NE(sWritten.find("\r\nContent-Encoding: gzip\r\n"), std::string::npos) << sWritten;
    // 16 is the 4 bytes of the blank line plus the 12 body bytes, so the body follows the head
    // unchanged.
    EXPECT_EQ(sWritten.substr(sWritten.size() - 16), "\r\n\r\n" + sGzip) << pszType;
  }
}

// A body read through a content-transfer encoding or a part's own charset
// is kept decoded; written back it is encoded again, so that the headers
// still tell the truth. A caller's own content under such a header goes out
// as given.
TEST(HttpMime, TransferEncodedBodiesWrittenBackEncoded) {
  const std::string kSamples[] = {
      Answer("text/plain; charset=utf-8", "aGVsbG8gw6k=").insert(17, "Content-Transfer-Encoding: base64\r\n"),
      Answer("multipart/mixed; boundary=XyZ", kTwoParts),
      Answer("application/vnd.x; charset=utf-8", "caf\xC3\xA9"),  // not a text type, but read as text
      Answer("multipart/mixed; boundary=b",
             "--b\r\nContent-Type: text/plain; charset=iso-8859-1\r\n\r\ncaf\xE9\r\n--b\r\n"
             "Content-Type: text/plain; charset=utf-7\r\n\r\n1 +- 1\r\n--b--\r\n"),
      Answer("multipart/mixed; boundary=b",
             "--b\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: "
             "quoted-printable\r\n\r\n"
             "caf=C3=A9 =\r\nsoft=3D, trailing blank =20\r\nnext line\r\n--b--\r\n"),
  };
  // Parse, write, parse again: the second reading must equal the first in content and in each
  // part, which holds only if writing re-applies each encoding and charset the headers name.
  for (const std::string& s : kSamples) {
    CHTTPAnswer first;
    ASSERT_EQ(first.nParse(s), 0u) << first.sError();
    std::string sWritten;
    ASSERT_EQ(first.nWrite(CHostVariant(), sWritten), 0u) << first.sError();
    CHTTPAnswer again;
    ASSERT_EQ(again.nParse(sWritten), 0u) << sWritten;
    EXPECT_TRUE(Same(again.vContent(), first.vContent())) << sWritten;
    ASSERT_EQ(again.Body().aParts().size(), first.Body().aParts().size());
    for (std::size_t i = 0; i < first.Body().aParts().size(); ++i)
      EXPECT_TRUE(Same(again.Body().aParts()[i].vContent(), first.Body().aParts()[i].vContent())) << sWritten;
  }
  CHTTPAnswer own(kMimeTextPlain);
  own.SetStatus(kStatusOk);
  own.SetHeaderByName("Content-Transfer-Encoding", "base64");
  std::string sWritten;
  // With the same header but content the caller gave, "aGVsbG8=" goes out as given; the last 12
  // bytes are the blank line and those 8 characters.
  ASSERT_EQ(own.nWrite(CHostVariant("aGVsbG8="), sWritten), 0u);
  EXPECT_EQ(sWritten.substr(sWritten.size() - 12), "\r\n\r\naGVsbG8=");
}

TEST(HttpMime, QuotedPrintableRoundTrip) {
  const std::string kTexts[] = {
      std::string(200, 'a'),
      "tab\tand blank \r\nend blank ",
      std::string("= sign, \xFF\x00 bytes, bare\nLF and CR\r", 33),
      std::string(75, 'b') + "=" + std::string(80, 'c'),
  };
  for (const std::string& s : kTexts) {
    std::string sEncoded = sQuotedPrintableEncode(s);
    EXPECT_EQ(sQuotedPrintableDecode(sEncoded), s) << sEncoded;
    std::size_t nStart = 0;
    // Every line between CRLFs, and the tail after the last one, must be at most 76 characters
    // long.
    for (std::size_t n = sEncoded.find("\r\n"); n != std::string::npos; n = sEncoded.find("\r\n", nStart)) {
      EXPECT_LE(n - nStart, 76u) << sEncoded;
      nStart = n + 2;
    }
    EXPECT_LE(sEncoded.size() - nStart, 76u) << sEncoded;
  }
}

TEST(HttpMime, BinaryTypesStayBytes) {
  std::string sPng("\x89PNG\r\n\x1a\n\xff\xfe", 10);
  CHTTPAnswer answer;
  // A binary type stays bytes, and all 10 bytes are kept, including the CR LF inside them.
  ASSERT_EQ(answer.nParse(Answer("image/png", sPng)), 0u);
  ASSERT_TRUE(answer.vContent().bIsBytes());
  EXPECT_EQ(answer.vContent().abBytes().size(), 10u);
}

TEST(HttpMime, FileNamePartsBecomeBytes) {
  std::string sBody =
      "--b\r\nContent-Disposition: form-data; name=\"f\"; filename=\"a.txt\"\r\nContent-Type: "
      "text/plain\r\n\r\n"
      "abc\r\n--b--\r\n";
  CHTTPAnswer answer;
  // A part with a filename is read as bytes even under text/plain.
  ASSERT_EQ(answer.nParse(Answer("multipart/form-data; boundary=b", sBody)), 0u);
  EXPECT_TRUE(answer.Body().aParts().at(0).vContent().bIsBytes());
}

TEST(HttpMime, NestedParts) {
  std::string sInner = "--in\r\nContent-Type: text/plain\r\n\r\ninner one\r\n--in\r\n\r\ninner two\r\n--in--";
  std::string sOuter = "--out\r\nContent-Type: multipart/alternative; boundary=in\r\n\r\n" + sInner +
                       "\r\n--out\r\nContent-Type: text/plain\r\n\r\nlast\r\n--out--\r\n";
  CHTTPAnswer answer;
  // The inner multipart becomes a part with its own two parts. The second of these has no head
  // lines and is still read as text.
  ASSERT_EQ(answer.nParse(Answer("multipart/mixed; boundary=out", sOuter)), 0u) << answer.sError();
  const auto& aParts = answer.Body().aParts();
  ASSERT_EQ(aParts.size(), 2u);
  ASSERT_EQ(aParts[0].aParts().size(), 2u);
  EXPECT_EQ(aParts[0].aParts()[1].vContent().sText(), "inner two");
  EXPECT_EQ(aParts[1].vContent().sText(), "last");
}

TEST(HttpMime, NestingLimit) {
  std::string sBody = "x";
  // Built from the inside out: level i's boundary "b<i>x" wraps a multipart of level i+1, and
  // level 40 holds plain text. The trailing x keeps "--b1x" from being a prefix of "--b10x".
  for (int i = 40; i > 0; --i)
    sBody =
        "--b" + std::to_string(i) + "x\r\nContent-Type: " +
        (i == 40 ? std::string("text/plain") : "multipart/mixed; boundary=b" + std::to_string(i + 1) + "x") +
        "\r\n\r\n" + sBody + "\r\n--b" + std::to_string(i) + "x--";
  CHTTPAnswer answer;
  // Forty levels exceed the default depth (kErrTooLarge), while a limit of 64 lets the same body
  // parse.
  EXPECT_EQ(answer.nParse(Answer("multipart/mixed; boundary=b1x", sBody)), kErrTooLarge);
  SMessageLimits limits;
  limits.nMaxMultipartDepth = 64;
  CHTTPAnswer deep;
  deep.SetLimits(limits);
  EXPECT_EQ(deep.nParse(Answer("multipart/mixed; boundary=b1x", sBody)), 0u) << deep.sError();
}

TEST(HttpMime, BadMultipartBodies) {
  CHTTPAnswer noBoundary;
  EXPECT_EQ(noBoundary.nParse(Answer("multipart/mixed", "--x\r\n\r\na\r\n--x--")), kErrMultipart);
  CHTTPAnswer longBoundary;
  // 71 characters is one more than the 70 that MIME allows in a boundary.
  std::string sLong(71, 'b');
  EXPECT_EQ(longBoundary.nParse(Answer("multipart/mixed; boundary=" + sLong,
                                       "--" + sLong + "\r\n\r\na\r\n--" + sLong + "--")),
            kErrMultipart);
  CHTTPAnswer noDelimiter;
  EXPECT_EQ(noDelimiter.nParse(Answer("multipart/mixed; boundary=x", "no delimiter here")), kErrMultipart);
  // Without its closing delimiter the last part runs to the end of the body.
  CHTTPAnswer unclosed;
  ASSERT_EQ(unclosed.nParse(Answer("multipart/mixed; boundary=x", "--x\r\n\r\nfirst\r\n--x\r\n\r\nrest")),
            0u);
  ASSERT_EQ(unclosed.Body().aParts().size(), 2u);
  EXPECT_EQ(unclosed.Body().aParts()[1].vContent().sText(), "rest");
  CHTTPAnswer emptyParts;
  // A delimiter followed directly by another gives an empty part, and a part with an empty head
  // and body is a second one.
  ASSERT_EQ(emptyParts.nParse(Answer("multipart/mixed; boundary=x", "--x\r\n--x\r\n\r\n\r\n--x--")), 0u);
  EXPECT_EQ(emptyParts.Body().aParts().size(), 2u);
  CHTTPAnswer badPartHead;
  // A head line without a colon inside a part is kErrMalformed, not kErrMultipart.
  EXPECT_EQ(badPartHead.nParse(Answer("multipart/mixed; boundary=x", "--x\r\nno colon\r\n\r\nz\r\n--x--")),
            kErrMalformed);
}

TEST(HttpMime, PartCountLimit) {
  std::string sBody;
  for (int i = 0; i < 50; ++i) sBody += "--x\r\n\r\np\r\n";
  sBody += "--x--";
  SMessageLimits limits;
  limits.nMaxParts = 20;
  CHTTPAnswer answer;
  answer.SetLimits(limits);
  // 50 parts against a cap of 20 fail with kErrTooLarge.
  EXPECT_EQ(answer.nParse(Answer("multipart/mixed; boundary=x", sBody)), kErrTooLarge);
}

TEST(HttpMime, UnknownCharsetFails) {
  CHTTPAnswer answer;
  EXPECT_EQ(answer.nParse(Answer("text/plain; charset=klingon", "abc")), kErrCharset);
  // An unknown charset fails the parse with kErrCharset and this message.
  EXPECT_EQ(answer.sError(), "erreur de la conversion depuis le charset");
}

TEST(HttpFormData, FieldsOfEveryKind) {
  // The blank in the file name must appear unchanged in the written filename parameter.
  std::string sPath = std::string(WS_BINARY_DIR) + "/http test upload.json";
  {
    std::ofstream out(sPath, std::ios::binary);
    out << "{}";
  }
  std::string sBody;
  SHttpError err;
  // A text value gets neither a filename nor a Content-Type.
  ASSERT_TRUE(AddFormField(sBody, "B", "text", CHostVariant("value"), false, err));
  CHostVariant vBytes;
  vBytes.SetBytes("\x00\x01", 2);
  // Bytes get the file name data.bin and application/octet-stream.
  ASSERT_TRUE(AddFormField(sBody, "B", "bin", vBytes, false, err));
  CHostVariant vFile;
  vFile.SetFile(sPath, {}, false);
  // True closes the body with "--B--". The quote, CR and LF of the field name are percent-encoded,
  // and the file goes out under its own name as application/json.
  ASSERT_TRUE(AddFormField(sBody, "B", "we\"ird\r\nname", vFile, true, err));
  EXPECT_EQ(sBody,
            "--B\r\nContent-Disposition: form-data; name=\"text\"\r\n\r\nvalue\r\n"
            "--B\r\nContent-Disposition: form-data; name=\"bin\"; filename=\"data.bin\"\r\n"
            "Content-Type: application/octet-stream\r\n\r\n" +
                std::string("\x00\x01", 2) +
                "\r\n--B\r\nContent-Disposition: form-data; name=\"we%22ird%0D%0Aname\"; "
                "filename=\"http test upload.json\"\r\nContent-Type: application/json\r\n\r\n{}\r\n"
                "--B--\r\n");
  std::remove(sPath.c_str());
  CHostVariant vMissing;
  vMissing.SetFile("/nonexistent/file.txt", {}, false);
  std::string sBefore = sBody;
  // A file that cannot be read fails and leaves the body exactly as it was, with nothing half
  // written.
  EXPECT_FALSE(AddFormField(sBody, "B", "f", vMissing, true, err));
  EXPECT_EQ(sBody, sBefore);
}

// What AddFormField writes, a multipart parser reads back part by part.
TEST(HttpFormData, RoundTrip) {
  std::string sBody;
  SHttpError err;
  CHostVariant vBytes;
  vBytes.SetBytes("\r\n--B\r\n", 7);  // bytes that look like a delimiter but do not start one
  // The results are ignored here; the parse that follows is what checks the written body.
  AddFormField(sBody, "BOUNDARY", "a", CHostVariant("1"), false, err);
  AddFormField(sBody, "BOUNDARY", "b", vBytes, true, err);
  CHTTPAnswer answer;
  ASSERT_EQ(answer.nParse(Answer("multipart/form-data; boundary=BOUNDARY", sBody)), 0u) << answer.sError();
  ASSERT_EQ(answer.Body().aParts().size(), 2u);
  const auto& ab = answer.Body().aParts()[1].vContent().abBytes();
  EXPECT_EQ(std::string(ab.begin(), ab.end()), "\r\n--B\r\n");
}
