// Every OAuth message has its text in the string table with the inserts its
// callers give; the codes are the ones hosts know.
#include <gtest/gtest.h>

#include <string>

#include "auth/oautherrors.h"
#include "resources/stringtable.h"

namespace {

// Each number is paired with the count of inserts its callers give. The loop checks that %1 and %2
// appear exactly up to that count, so a text with no inserts holds neither and a text with one
// insert holds only %1.
TEST(OAuthMessages, EveryNumberHasItsText) {
  using namespace NWWW;
  const struct {
    std::uint32_t nNumber;
    int nInserts;
  } kMessages[] = {
      {kMsgOAuthThanks, 0},         {kMsgOAuthErrorTitle, 0},      {kMsgOAuthInteraction, 1},
      {kMsgOAuthRedirectFailed, 1}, {kMsgOAuthTimeout, 0},         {kMsgOAuthNoBrowser, 0},
      {kMsgOAuthNoState, 1},        {kMsgOAuthBadMimeType, 1},     {kMsgOAuthMalformed, 1},
      {kMsgOAuthStateDiffers, 0},   {kMsgOAuthProviderError, 1},   {kMsgOAuth1NoForm, 1},
      {kMsgOAuthTokenRefused, 2},   {kMsgOAuthNoTokenEndpoint, 0}, {kMsgOAuthNoAccessToken, 0},
      {kMsgOAuthNoRedirect, 0},     {kMsgOAuthAuthorized, 0},
  };
  for (const auto& m : kMessages) {
    const char* psz = NResources::pszMessageUtf8(m.nNumber);
    ASSERT_NE(psz, nullptr) << m.nNumber;
    std::string s = psz;
    for (int i = 1; i <= 2; ++i)
      EXPECT_EQ(s.find("%" + std::to_string(i)) != std::string::npos, i <= m.nInserts)
          << m.nNumber << ": " << s;
  }
  // The exact timeout text and the three error codes are pinned, so any change to them fails here.
  EXPECT_STREQ(NResources::pszMessageUtf8(kMsgOAuthTimeout),
               "L'utilisateur à mis trop de temps à autoriser l'application.");
  EXPECT_EQ(kErrOAuthInteraction, 0x462017D4u);
  EXPECT_EQ(kErrOAuthRedirect, 0x462017D5u);
  EXPECT_EQ(kErrOAuthTokenAnswer, 0x462017D6u);
}

}  // namespace
