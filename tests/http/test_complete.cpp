// The completeness check of the receive loop: every sample is fed as the
// loop would, in growing prefixes, and split in two at every byte.
#include <gtest/gtest.h>

#include <string>

#include "http/httpcomplete.h"

using namespace NHTTP;

namespace {

struct SSample {
  const char* pszComment;
  EMessageKind eKind;
  std::string sBytes;
  std::size_t nMessageLength;  // where the message ends (the rest is extra)
  bool bUntilClose;            // complete only once the peer closed
};

// Each sample may carry bytes after the message that the check must not take in. For example,
// sLength + "NEXT" ends its message 4 bytes before the string ends.
std::vector<SSample> Samples() {
  const EMessageKind A = EMessageKind::Answer, R = EMessageKind::Request;
  std::string sChunked =
      "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nWiki\r\n5;x=y\r\npedia\r\n0\r\n\r\n";
  std::string sTrailer =
      "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\nA\r\n0123456789\r\n0\r\nX-T: 1\r\n\r\n";
  std::string sLength = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello";
  // Content-Length 100 and chunked together: the chunked framing ends the message after
  // "0\r\n\r\n", long before 100 body bytes.
  std::string sBoth =
      "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nx\r\n0\r\n\r\n";
  // The bytes after a 204 head belong to no message, so the message ends at the head.
  std::string s204 = "HTTP/1.1 204 No Content\r\nServer: t\r\n\r\n";
  // With neither a length nor chunking, the body runs to the connection's close.
  std::string sClose = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nuntil the end";
  std::string sRequest = "GET / HTTP/1.1\r\nHost: a\r\n\r\n";
  std::string sPost = "POST /f HTTP/1.1\r\nContent-Length: 3\r\n\r\na=b";
  // Two interim heads (100 and 103) come before the final answer. Each is a whole head, yet the
  // message ends only after sLength.
  std::string sInterim =
      "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </s.css>\r\n\r\n" + sLength;
  // A 101 answer ends the HTTP message at its head, and what follows belongs to the other
  // protocol.
  std::string sSwitch = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: x\r\n\r\n";
  return {
      {"interim answers before the final one", A, sInterim + "NEXT", sInterim.size(), false},
      {"101 is final", A, sSwitch + "other protocol", sSwitch.size(), false},
      {"chunked with extension", A, sChunked + "EXTRA", sChunked.size(), false},
      {"chunked last coding, trailer", A, sTrailer, sTrailer.size(), false},
      {"content length, extra bytes", A, sLength + "NEXT", sLength.size(), false},
      {"chunked wins over length", A, sBoth, sBoth.size(), false},
      {"204 has no body", A, s204 + "garbage", s204.size(), false},
      {"answer read until close", A, sClose, sClose.size(), true},
      {"request without length", R, sRequest + "GET", sRequest.size(), false},
      {"request with length", R, sPost, sPost.size(), false},
  };
}

// Wraps nCheck and drops the expected-total output. The same check object is called again and
// again with a growing buffer, as the receive loop does.
int Check(CCompletenessCheck& check, const std::string& s, std::size_t n, bool bClosed = false) {
  std::size_t nExpected = 0;
  return check.nCheck(s.data(), n, &nExpected, bClosed);
}

}  // namespace

TEST(HttpComplete, GrowingPrefixes) {
  for (const SSample& sample : Samples()) {
    CCompletenessCheck check(sample.eKind);
    // n runs from 0 to the full size inclusive. Every prefix must be incomplete before
    // nMessageLength and complete from there on, except an until-close sample, which stays
    // incomplete at every length while the peer is open.
    for (std::size_t n = 0; n <= sample.sBytes.size(); ++n) {
      int nResult = Check(check, sample.sBytes, n);
      bool bWhole = n >= sample.nMessageLength && !sample.bUntilClose;
      ASSERT_EQ(nResult, bWhole ? kCheckComplete : kCheckIncomplete) << sample.pszComment << " at " << n;
    }
    // Only the closed flag completes the until-close answer, and its end is then the whole buffer.
    if (sample.bUntilClose) {
      EXPECT_EQ(Check(check, sample.sBytes, sample.sBytes.size(), true), kCheckComplete);
    }
    // After the last call the end must be where the message stops, not the end of the extra bytes
    // fed with it.
    EXPECT_EQ(check.nMessageEnd(), sample.nMessageLength) << sample.pszComment;
  }
}

TEST(HttpComplete, SplitAtEveryByte) {
  for (const SSample& sample : Samples()) {
    // A fresh check for each split: one call with the first nSplit bytes, then one with all of
    // them. Splits at 0 and at the full size are included, and the result must not depend on where
    // the first read stopped.
    for (std::size_t nSplit = 0; nSplit <= sample.sBytes.size(); ++nSplit) {
      CCompletenessCheck check(sample.eKind);
      Check(check, sample.sBytes, nSplit);
      // bUntilClose is passed as the closed flag, so the until-close sample gets its close on the
      // second call.
      int nResult = Check(check, sample.sBytes, sample.sBytes.size(), sample.bUntilClose);
      ASSERT_EQ(nResult, kCheckComplete) << sample.pszComment << " split at " << nSplit;
      ASSERT_EQ(check.nMessageEnd(), sample.nMessageLength) << sample.pszComment << " split at " << nSplit;
    }
  }
}

TEST(HttpComplete, ExpectedTotalFromLength) {
  CCompletenessCheck check(EMessageKind::Answer);
  std::string s = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nabc";
  std::size_t nExpected = 0;
  EXPECT_EQ(check.nCheck(s.data(), s.size(), &nExpected, false), kCheckIncomplete);
  // The expected total is the head plus the announced body. The head is 41 bytes (44 received
  // minus 3 body bytes), so 41 + 1000 = 1041.
  EXPECT_EQ(nExpected, s.size() - 3 + 1000);
  // The peer closing early does not make a length-framed answer complete.
  EXPECT_EQ(check.nCheck(s.data(), s.size(), &nExpected, true), kCheckIncomplete);
}

TEST(HttpComplete, HeadAnswerHasNoBody) {
  CCompletenessCheck check(EMessageKind::Answer);
  // No body is expected, as for an answer to HEAD, so the head alone completes despite
  // Content-Length 1000.
  check.SetNoBodyExpected(true);
  std::string s = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n";
  EXPECT_EQ(Check(check, s, s.size()), kCheckComplete);
}

TEST(HttpComplete, MalformedAndOversized) {
  const struct {
    const char* pszComment;
    EMessageKind eKind;
    std::string sBytes;
  } kCases[] = {
      {"negative length", EMessageKind::Answer, "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n"},
      {"length with junk", EMessageKind::Answer, "HTTP/1.1 200 OK\r\nContent-Length: 12a\r\n\r\n"},
      {"length overflows", EMessageKind::Answer,
       "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n"},
      {"length beyond the cap", EMessageKind::Answer,
       "HTTP/1.1 200 OK\r\nContent-Length: 1000000000000\r\n\r\n"},
      {"two differing lengths", EMessageKind::Answer,
       "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\nhello!"},
      {"length list differs", EMessageKind::Request, "POST / HTTP/1.1\r\nContent-Length: 5, 6\r\n\r\nhello!"},
      {"bad chunk size", EMessageKind::Answer, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n"},
      {"chunk size overflows", EMessageKind::Answer,
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1ffffffffffffffffffff\r\n"},
      {"chunk beyond the cap", EMessageKind::Answer,
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nffffffffff\r\n"},
      {"chunk data without CRLF", EMessageKind::Answer,
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nxy\r\n0\r\n\r\n"},
      {"request with other coding", EMessageKind::Request,
       "POST / HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n"},
      {"header line without colon", EMessageKind::Answer, "HTTP/1.1 200 OK\r\nNoColon\r\n\r\n"},
      {"status line without code", EMessageKind::Answer, "HTTP/1.1 OK\r\n\r\n"},
  };
  // Every case must end in kCheckMalformed at full length, never kCheckIncomplete, so broken or
  // oversized framing stops the receive instead of waiting for more.
  for (const auto& c : kCases) {
    CCompletenessCheck check(c.eKind);
    EXPECT_EQ(Check(check, c.sBytes, c.sBytes.size()), kCheckMalformed) << c.pszComment;
  }
}

TEST(HttpComplete, LimitsStopEndlessInput) {
  SMessageLimits limits;
  // Small limits make each case hit them quickly: 1024 bytes for the head and 4096 for the whole
  // message.
  limits.nMaxHeadBytes = 1024;
  limits.nMaxMessageBytes = 4096;
  // A head that never ends.
  std::string sHead = "HTTP/1.1 200 OK\r\n" + std::string(2000, 'a');
  CCompletenessCheck head(EMessageKind::Answer);
  head.SetLimits(limits);
  // 2000 bytes with no blank line pass the 1024-byte head limit.
  EXPECT_EQ(Check(head, sHead, sHead.size()), kCheckMalformed);
  // Interim answers that never end count against the head's limit.
  std::string sInterim;
  while (sInterim.size() < 2000) sInterim += "HTTP/1.1 100 Continue\r\n\r\n";
  CCompletenessCheck interim(EMessageKind::Answer);
  interim.SetLimits(limits);
  // Each 100 Continue is itself a complete head, yet their sum past 1024 bytes is refused.
  EXPECT_EQ(Check(interim, sInterim, sInterim.size()), kCheckMalformed);
  // A chunk chain that never ends.
  std::string sChunks = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  while (sChunks.size() < 6000) sChunks += "10\r\n0123456789abcdef\r\n";
  CCompletenessCheck chunks(EMessageKind::Answer);
  chunks.SetLimits(limits);
  int nResult = kCheckIncomplete;
  // Fed in 7-byte steps and stopped at the first result that is not incomplete, so the cap is
  // enforced as data arrives.
  for (std::size_t n = 0; n <= sChunks.size() && nResult == kCheckIncomplete; n += 7)
    nResult = Check(chunks, sChunks, n);
  EXPECT_EQ(nResult, kCheckMalformed);
  // A chunk size line that never ends.
  std::string sLine = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + std::string(5000, '0');
  CCompletenessCheck line(EMessageKind::Answer);
  // No SetLimits here: 5000 digits with no line end are refused under the default limits too.
  EXPECT_EQ(Check(line, sLine, sLine.size()), kCheckMalformed);
  // An answer read until close that grows beyond the cap.
  std::string sClose = "HTTP/1.1 200 OK\r\n\r\n" + std::string(5000, 'x');
  CCompletenessCheck close(EMessageKind::Answer);
  close.SetLimits(limits);
  // The body runs until close, and 5000 bytes pass the 4096 cap before the peer has closed.
  EXPECT_EQ(Check(close, sClose, sClose.size()), kCheckMalformed);
}

TEST(HttpComplete, NoTerminatorIsIncomplete) {
  CCompletenessCheck check(EMessageKind::Answer);
  std::string s = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n";
  // Without the blank line that ends the head nothing completes, not even with Content-Length 0 or
  // after the peer closed.
  EXPECT_EQ(Check(check, s, s.size()), kCheckIncomplete);
  EXPECT_EQ(Check(check, s, s.size(), true), kCheckIncomplete);
}

// One check serves several receives: each one starts over, even when the
// next message arrives in a larger first read than the last one's length.
TEST(HttpComplete, ReusedForTheNextMessage) {
  CCompletenessCheck check(EMessageKind::Answer);
  std::string sFirst = "HTTP/1.1 302 Found\r\nLocation: /x\r\nContent-Length: 0\r\n\r\n";
  std::string sSecond = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + std::string("400\r\n") +
                        std::string(1024, 'a') + "\r\n0\r\n\r\n";
  EXPECT_EQ(Check(check, sFirst, sFirst.size()), kCheckComplete);
  // These 200 bytes are more than sFirst's whole 55-byte message, yet only the head and part of
  // the body have arrived.
  EXPECT_EQ(Check(check, sSecond, 200), kCheckIncomplete);
  EXPECT_EQ(Check(check, sSecond, sSecond.size()), kCheckComplete);
  // The end covers the whole chunked body: size "400" in hex announces the 1024 data bytes.
  EXPECT_EQ(check.nMessageEnd(), sSecond.size());
  // An interrupted receive followed by a different message, without Restart.
  std::string sThird = "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc";
  EXPECT_EQ(Check(check, sSecond, 100), kCheckIncomplete);
  // The buffer shrinks from 100 bytes of sSecond to sThird's 42 bytes. sThird must still be read
  // from its start, and its end reported as 42.
  EXPECT_EQ(Check(check, sThird, sThird.size()), kCheckComplete);
  EXPECT_EQ(check.nMessageEnd(), sThird.size());
}

// Trailers as long as the limit allows complete, fed byte by byte or at once.
TEST(HttpComplete, TrailersAtTheLimit) {
  SMessageLimits limits;
  limits.nMaxHeadBytes = 256;
  std::string sHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n";
  // "X-T: " plus 251 v's is 256 bytes before the closing CRLF CRLF, exactly nMaxHeadBytes.
  std::string sTrailer = "X-T: " + std::string(256 - 5, 'v');  // the block before its final CRLF CRLF
  // An nExtra of 0 sits at the limit and must complete; 1 is one byte over and must be refused.
  // Both cases are fed one more byte per call and also all at once.
  for (std::size_t nExtra : {0u, 1u}) {
    std::string s = sHead + sTrailer + std::string(nExtra, 'v') + "\r\n\r\n";
    CCompletenessCheck pieces(EMessageKind::Answer), whole(EMessageKind::Answer);
    pieces.SetLimits(limits);
    whole.SetLimits(limits);
    int nResult = kCheckIncomplete;
    for (std::size_t n = 1; n <= s.size() && nResult == kCheckIncomplete; ++n) nResult = Check(pieces, s, n);
    int nExpected = nExtra ? kCheckMalformed : kCheckComplete;
    EXPECT_EQ(nResult, nExpected) << nExtra;
    EXPECT_EQ(Check(whole, s, s.size()), nExpected) << nExtra;
  }
}
