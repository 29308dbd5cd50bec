// Every message the transport and the credentials classes report has its
// text in the string table, with the inserts its callers give.
#include <gtest/gtest.h>

#include <string>

#include "auth/autherrors.h"
#include "resources/stringtable.h"
#include "transport/transporterrors.h"

namespace {

// Each entry gives a message number and the number of inserts its text must hold.
TEST(TransportMessages, EveryNumberHasItsText) {
  const struct {
    std::uint32_t nNumber;
    int nInserts;
  } kMessages[] = {
      {NHTTP::kMsgReceiveFailed, 2},     {NHTTP::kMsgSendFailed, 2},       {NHTTP::kMsgRedirectScheme, 1},
      {NHTTP::kMsgRedirectLoop, 1},      {NHTTP::kMsgTooManyRedirects, 2}, {NHTTP::kMsgIncompleteAnswer, 1},
      {NHTTP::kMsgTooManyChallenges, 1}, {NHTTP::kMsgBadTlsMinimum, 1},    {NHTTP::kMsgNoLocation, 1},
      {NHTTP::kMsgOAuthUnavailable, 0},  {NWWW::kMsgAuthHeaderText, 1},    {NWWW::kMsgAuthUnavailable, 1},
  };
  for (const auto& m : kMessages) {
    const char* psz = NResources::pszMessageUtf8(m.nNumber);
    ASSERT_NE(psz, nullptr) << m.nNumber;
    std::string s = psz;
    // Insert i is written %i; %1 and %2 must appear exactly when i is within the count, so a text
    // with one insert holds %1 and no %2.
    for (int i = 1; i <= 2; ++i)
      EXPECT_EQ(s.find("%" + std::to_string(i)) != std::string::npos, i <= m.nInserts)
          << m.nNumber << ": " << s;
  }
  // Two texts are pinned word for word in French.
  EXPECT_STREQ(NResources::pszMessageUtf8(NHTTP::kMsgRedirectLoop), "Boucle de redirection vers %1");
  EXPECT_STREQ(NResources::pszMessageUtf8(NHTTP::kMsgRedirectScheme),
               "Mauvais protocole pour la redirection %1");
}

TEST(TransportMessages, Codes) {
  // The error codes are pinned to fixed values.
  EXPECT_EQ(NHTTP::kErrHttpStatus, 0x4600177Au);
  EXPECT_EQ(NHTTP::kErrRedirectScheme, 0x4600177Bu);
  EXPECT_EQ(NHTTP::kErrRedirectLoop, 0x4600177Cu);
  // The NWWW status code must equal the NHTTP one.
  EXPECT_EQ(NWWW::kErrHttpStatus, NHTTP::kErrHttpStatus);
}

}  // namespace
