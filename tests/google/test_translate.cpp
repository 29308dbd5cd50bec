// The Translate client against the simulator, through the web service client
// the host makes for it: memory per pair of languages, the GET/POST switch,
// and Google's error answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "google/googletranslate.h"
#include "tests/google/googletest.h"

using NGoogleTest::CGoogleFixture;

namespace {

class Translate : public ::testing::Test {
 protected:
  // Every test is skipped when the fixture reports no web client; otherwise the simulator must be
  // running.
  void SetUp() override {
    if (!CGoogleFixture::bWebClientAvailable()) GTEST_SKIP() << "the module makes no REST client yet";
    ASSERT_TRUE(f.Sim().bRunning());
  }
  // Fetches a client with the current sParam on each call and leaves any error in the shared
  // vError. A mismatch with bExpectOk is reported without stopping the test. Translations are
  // remembered across these repeated fetches, as the count of 1 in the first test shows.
  std::string sOne(const char* pszText, const char* pszSource, const char* pszTarget, bool bExpectOk = true) {
    auto p = f.Translate(sParam);
    std::string s;
    EXPECT_EQ(p->bTranslate(pszText, &s, pszSource, pszTarget, 0, &vError), bExpectOk)
        << vError.sErrorMessage();
    return s;
  }
  std::string sLast() { return f.Sim().sLastRequest(); }
  CGoogleFixture f;
  // A key parameter of the form APIKEY;<key>, which tests reassign to try other keys.
  std::string sParam = "APIKEY;simkey";
  CHostVariant vError;
};

TEST_F(Translate, RemembersPerPairOfLanguages) {
  EXPECT_EQ(sOne("hello", "en", "fr"), "bonjour");
  EXPECT_EQ(sOne("hello", "en", "fr"), "bonjour");
  EXPECT_EQ(f.Sim().nCount("translate"), 1);
  // The same text with another target language makes another request.
  EXPECT_EQ(sOne("hello", "en", "de"), "hallo");
  EXPECT_EQ(f.Sim().nCount("translate"), 2);
  // Texts cross in Windows-1252 both ways.
  EXPECT_EQ(sOne("tea", "en", "fr"), "th\xe9");
  EXPECT_EQ(sOne("th\xe9", "fr", "en"), "tea");
  // The request carries the text as UTF-8 percent-encoded, and a short text goes as GET.
  EXPECT_NE(sLast().find("q=th%c3%a9"), std::string::npos) << sLast();
  EXPECT_NE(sLast().find("\"method\": \"GET\""), std::string::npos);
}

TEST_F(Translate, ListSendsOnlyWhatIsNotRemembered) {
  auto p = f.Translate();
  std::vector<std::string> aResults;
  ASSERT_TRUE(p->bTranslateList({"street"}, &aResults, "en", "fr", 0, &vError));
  // Reset zeroes the simulator's counts, so only the next call is counted.
  f.Sim().Reset();
  // Results keep the input order. The remembered word is filled from memory, and the other two go
  // out together in one request as repeated q parameters.
  ASSERT_TRUE(p->bTranslateList({"hello", "street", "good evening"}, &aResults, "en", "fr", 0, &vError));
  EXPECT_EQ(aResults, (std::vector<std::string>{"bonjour", "rue", "[fr] good evening"}));
  EXPECT_EQ(f.Sim().nCount("translate"), 1);
  std::string sTarget = sLast();
  EXPECT_NE(sTarget.find("key=simkey&source=en&target=fr&format=text&q=hello&q=good%20evening"),
            std::string::npos)
      << sTarget;
  // An empty list succeeds with an empty result.
  ASSERT_TRUE(p->bTranslateList({}, &aResults, "en", "fr", 1, &vError));
  EXPECT_TRUE(aResults.empty());
}

TEST_F(Translate, LongTextsGoAsPostWithTheOverride) {
  // 2000 characters push the request past the GET limit. It then goes as POST, with the form in
  // the body and an override header naming GET.
  std::string sLong(2000, 'a');
  EXPECT_EQ(sOne(sLong.c_str(), "en", "fr"), "[fr] " + sLong);
  std::string s = sLast();
  EXPECT_NE(s.find("\"method\": \"POST\""), std::string::npos);
  EXPECT_NE(s.find("X-HTTP-Method-Override\": \"GET\""), std::string::npos) << s.substr(0, 400);
  EXPECT_NE(s.find("\"body\": \"key=simkey&source=en&target=fr&format=text&q=aaaa"), std::string::npos);
  // Just below the limit a GET still does.
  std::string sShort(1900, 'b');
  EXPECT_EQ(sOne(sShort.c_str(), "en", "fr"), "[fr] " + sShort);
  EXPECT_NE(sLast().find("\"method\": \"GET\""), std::string::npos);
}

TEST_F(Translate, EmptyTranslationIsNotRemembered) {
  // Both calls go out because an empty answer is not stored.
  EXPECT_EQ(sOne("!empty", "en", "fr"), "");
  EXPECT_EQ(sOne("!empty", "en", "fr"), "");
  EXPECT_EQ(f.Sim().nCount("translate"), 2);
}

TEST_F(Translate, SourceLeftToTheService) {
  // An empty source is still sent, as an empty source= parameter.
  EXPECT_EQ(sOne("bonjour", "", "en"), "hello");
  EXPECT_NE(sLast().find("source=&target=en"), std::string::npos);
}

// Google's JSON errors become code 0x468003E8 with their message and the
// first entry's members; failures without a JSON answer keep the client's.
TEST_F(Translate, ErrorsOfTheService) {
  struct {
    const char* pszKey;
    const char* pszText;
    const char* pszTarget;
    std::uint32_t dwCode;
    const char* pszMessage;
  } cases[] = {
      {"wrong", "hello", "fr", kGoogleErrService,
       "API key not valid. Please pass a valid API key. (code 400"},
      {"wrong", "hello", "fr", kGoogleErrService, "reason: badRequest"},
      {"", "hello", "fr", kGoogleErrService, "The request is missing a valid API key. (code 403"},
      {"simkey", "hello", "xx", kGoogleErrService,
       "Invalid Value (code 400; domain: global; reason: invalid)"},
      {"simkey", "!ratelimit", "fr", kGoogleErrService,
       "User Rate Limit Exceeded (code 403; domain: usageLimits"},
      {"simkey", "!backend", "fr", kGoogleErrService, "Backend Error (code 500"},
      {"simkey", "hello", "", kGoogleErrFailure, "Aucune langue cible"},
  };
  // sParam is set before sOne makes its client. The service's message comes first, then code,
  // domain and reason in parentheses. A missing target is caught by the client itself and gives
  // the failure code.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszMessage);
    sParam = std::string("APIKEY;") + c.pszKey;
    EXPECT_EQ(sOne(c.pszText, "en", c.pszTarget, false), "");
    EXPECT_EQ(vError.dwErrorCode(), c.dwCode);
    EXPECT_NE(vError.sErrorMessage().find(c.pszMessage), std::string::npos) << vError.sErrorMessage();
  }
}

TEST_F(Translate, FailuresWithoutAServiceAnswer) {
  // A long base address pushes a GET past the service's limit: 414 and an HTML page.
  f.Host().SetSetting("GOOGLE_TRANSLATE_URL", f.Sim().sBaseUrl() + std::string(2100, 'p') + "/");
  EXPECT_EQ(sOne("hello", "en", "fr", false), "");
  // Only a nonzero code is required here; the HTTP status must show in the message.
  EXPECT_NE(vError.dwErrorCode(), 0u);
  EXPECT_NE(vError.sErrorMessage().find("414"), std::string::npos) << vError.sErrorMessage();
  f.Host().SetSetting("GOOGLE_TRANSLATE_URL", "http://127.0.0.1:1/");
  EXPECT_EQ(sOne("street", "en", "fr", false), "");
  EXPECT_NE(vError.dwErrorCode(), 0u);
  EXPECT_FALSE(vError.sErrorMessage().empty());
  // A non-HTTP scheme is refused with the failure code.
  f.Host().SetSetting("GOOGLE_TRANSLATE_URL", "ftp://127.0.0.1/");
  EXPECT_EQ(sOne("tea", "en", "fr", false), "");
  EXPECT_EQ(vError.dwErrorCode(), kGoogleErrFailure);
}

}  // namespace

namespace {

// A host that cannot make the web service client: false with the reason, no throw.
TEST(TranslateWithoutWebClient, FailsWithItsReason) {
  CGoogleFixture f;
  // With the host's module set to null, the host has nothing to make the web service client from.
  f.Host().Host().SetModule(nullptr);
  auto p = f.Translate();
  // The output starts non-empty to show that a failure clears it.
  std::string s = "stale";
  CHostVariant vError;
  EXPECT_FALSE(p->bTranslate("hello", &s, "en", "fr", 0, &vError));
  EXPECT_EQ(s, "");
  EXPECT_EQ(vError.dwErrorCode(), kGoogleErrFailure);
  EXPECT_NE(vError.sErrorMessage().find("client de service web"), std::string::npos)
      << vError.sErrorMessage();
  // Puts the fixture's module back; this runs because the test uses only EXPECT checks.
  f.Host().Host().SetModule(f.pModule());
}

}  // namespace
