// Arbitrary bytes through every utility: no crash or over-read (the suite runs
// under AddressSanitizer in debug builds) and the round trips that must hold.
#include <gtest/gtest.h>

#include <random>

#include "foundation/calendar.h"
#include "foundation/codepage.h"
#include "foundation/hash.h"
#include "foundation/messageformat.h"
#include "foundation/textutil.h"
#include "webservice/hostvariant.h"

namespace {

// Random strings biased towards the bytes the parsers care about.
class CByteSource {
 public:
  // A fixed seed per test makes every run draw the same strings, so a failure can be replayed.
  explicit CByteSource(unsigned nSeed) : m_rng(nSeed) {}
  std::string Next() {
    static constexpr char kInteresting[] =
        "%!=+-0123456789aAfFxXI64ds.\r\n\t '\"\\/<>&\xC3\xA9\xE2\x82\xAC\xF0\xED\x80\xBF";
    // Lengths run from 0 to 47, so the empty string is covered.
    std::string s(m_rng() % 48, '\0');
    for (char& c : s) {
      // Each byte is, with even odds, one of the listed characters or any of the 256 byte values;
      // sizeof minus one leaves out the array's terminating NUL.
      c = (m_rng() % 2) ? kInteresting[m_rng() % (sizeof kInteresting - 1)]
                        : static_cast<char>(m_rng() % 256);
    }
    return s;
  }

 private:
  std::mt19937 m_rng;
};

constexpr int kRounds = 3000;

}  // namespace

TEST(Robustness, EncodingsRoundTrip) {
  CByteSource source(1234);
  for (int i = 0; i < kRounds; ++i) {
    const std::string s = source.Next();
    EXPECT_EQ(NText::Base64DecodeToString(NText::Base64Encode(s)), s);
    EXPECT_EQ(NText::UrlDecode(NText::UrlEncode(s)), s);
    // These results are discarded: feeding raw bytes to the decoders and escapers only has to
    // finish without a fault.
    NText::Base64DecodeToString(s);
    std::string sDecoded;
    NText::UrlDecode(s, sDecoded);
    NText::HtmlEscape(s);
    std::string sJson = s;
    NText::JsonEscapeInPlace(sJson);
    // Any bytes become valid UTF-8, and valid UTF-8 survives the UTF-16 step.
    const std::string sUtf8 = NText::WideToUtf8(NText::Utf8ToWide(s));
    EXPECT_TRUE(NText::IsValidUtf8(sUtf8));
    if (NText::IsValidUtf8(s)) {
      EXPECT_EQ(sUtf8, s);
    }
    std::string sBack;
    // The ANSI conversion must take every byte value to UTF-16 and back without loss.
    EXPECT_TRUE(NText::WideToAnsi(NText::AnsiToWide(s), sBack));
    EXPECT_EQ(sBack, s);
    std::string sRecoded;
    // Recoding arbitrary bytes from code page 936 to UTF-8 must still give valid UTF-8.
    NText::Recode(s, 936, NText::kCodePageUtf8, sRecoded);
    EXPECT_TRUE(NText::IsValidUtf8(sRecoded));
  }
}

TEST(Robustness, CleaningComparisonAndDates) {
  CByteSource source(99);
  for (int i = 0; i < kRounds; ++i) {
    const std::string a = source.Next();
    const std::string b = source.Next();
    std::string s = a;
    NText::SanitiseFileName(s);
    // No control byte below 32 may survive sanitising.
    for (char c : s) EXPECT_GE(static_cast<unsigned char>(c), 32u);
    s = a;
    NText::TrimSpaces(s);
    NText::NormaliseLineEnds(s);
    NText::ReplaceAll(s, b.substr(0, 2), b);
    // Swapping the arguments must flip the sign of the comparison result.
    EXPECT_EQ(NText::CompareText(a, b, 3), -NText::CompareText(b, a, 3));
    // Whatever date the random text parses to must be formattable, using the other string as the
    // picture.
    const SSystemTime st = NCalendar::ParseDateTimeCompact(a);
    NCalendar::FormatLocalDateTime(st);
    NCalendar::FormatDuration(st);
    NCalendar::FormatDatePicture(st, b, 0x040C);
    NCalendar::FormatTimePicture(st, b, 0x0409);
  }
}

TEST(Robustness, MessagePatternsAndHashes) {
  CByteSource source(7);
  CHostVariant v1 = CHostVariant::FromInt64(-42);
  CHostVariant v2("texte");
  for (int i = 0; i < kRounds; ++i) {
    const std::string s = source.Next();
    NText::FormatMessageInserts(s, &v1, &v2);
    NText::FormatMessageInserts(s);
    NText::FormatMessageInserts(s, s.c_str(), "0x10");
    // The digest is 32 bytes for any message and key, the empty one included.
    EXPECT_EQ(CHashGen::Hmac(CHashGen::kHashSHA2_256, s, s).size(), 32u);
  }
}
