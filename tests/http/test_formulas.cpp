// Computed headers through the host's formula engine (the stand-in host's).
#include <gtest/gtest.h>

#include "host/formulaengine.h"
#include "hostbridge/hostbridge.h"
#include "http/httpformulas.h"
#include "http/httprequest.h"

using namespace NHTTP;

namespace {

// Host services that offer only the formula engine.
class CFormulaHost final : public IHostServices {
 public:
  void vAttachNotify() override {}
  bool bResourcesKnown(const SModuleResources*) override { return false; }
  std::uint32_t dwHostFlags() override { return 0; }
  void vSetupMessageFormatters(SMessageFormatterSetup*) override {}
  const SModuleResources* hResourceInstance(std::uint32_t, std::uint32_t) override { return nullptr; }
  void vSecondNotify() override {}
  void vGetNameAndVersion(std::string* p) override { *p = "QUIRN 11"; }
  IHostContext* pGetCurrentContext() override { return nullptr; }
  void* pCreateObject(std::uint32_t, void*, CHostVariant*) override { return nullptr; }
  std::uint16_t nRequestCounter() override { return 0; }
  std::uint32_t nCurrentLanguage() override { return 0; }
  IFormula* pCompileFormula(const char* psz, CHostVariant* pError) override {
    ++nCompiled;
    return NHost::pCompileFormula(psz, pError);
  }
  bool bOpenUrl(const char*) override { return false; }
  int nCompiled = 0;
};

// A fixed clock makes every timestamp value come out as 1700000000.
std::time_t FixedClock() { return 1700000000; }

template <std::size_t N>
std::string Bytes(const char (&a)[N]) {
  return std::string(a, N - 1);
}

class HttpFormulas : public ::testing::Test {
 protected:
  void SetUp() override {
    // The host services are global, so the previous ones are kept for TearDown to put back. The
    // clock hook is global too and is reset there with nullptr.
    m_pPrevious = NHostBridge::pHostServices();
    NHostBridge::SetHostServices(&m_host);
    SetTimestampClockForTesting(FixedClock);
    // The blank in the query is written as %20, as the expected URLs show.
    m_request.bSetTarget("https://api.example.com:8443/v1/items?x=1&y=a b");
    m_request.SetMethod(kMethodPost);
    m_inputs.sUser = "alice";
    m_inputs.sPassword = "secret";
    // The body points at the fixture's own member, so it stays valid for the whole test.
    m_inputs.pBody = &m_vBody;
  }
  void TearDown() override {
    NHostBridge::SetHostServices(m_pPrevious);
    SetTimestampClockForTesting(nullptr);
  }
  std::string Header(const char* pszName) {
    const CHTTPHeader* p = m_request.pGetHeaderByName(pszName);
    return p ? p->sWriteValue() : "<none>";
  }

  CFormulaHost m_host;
  IHostServices* m_pPrevious = nullptr;
  CHTTPRequest m_request;
  SFormulaInputs m_inputs;
  CHostVariant m_vBody{"{\"a\":1}"};
};

}  // namespace

TEST_F(HttpFormulas, NamedValuesInBothLanguages) {
  // Names mix both languages and letter case (lower(), scheme). The constant without '=' still
  // goes through the engine, which is why seven entries are compiled.
  std::vector<SHeaderFormula> a = {
      {"X-Url", "=URL & \"|\" & URI"},
      {"X-Parts", "=PROTOCOLE & HOTE & \":\" & PORT & CHEMIN & \"?\" & REQUETE"},
      {"X-Who", "=lower(UTILISATEUR) & \":\" & PASSWORD & \":\" & METHODE & \":\" & scheme"},
      {"X-Time", "=HORODATAGE"},
      {"X-Body", "=HEX(SHA256(CORPS))"},
      {"X-Constant", "plain text"},
      {"X-Empty", ""},
      {"", "=\"ignored: no name\""},
      {"Date", "=TIMESTAMP"},
  };
  SHttpError err;
  ASSERT_TRUE(bComputeHeaders(m_request, a, m_inputs, err)) << err.sText;
  EXPECT_EQ(
      Header("X-Url"),
      "https://api.example.com:8443/v1/items?x=1&y=a%20b|https://api.example.com:8443/v1/items?x=1&y=a%20b");
  EXPECT_EQ(Header("X-Parts"), "https://api.example.com:8443/v1/items?x=1&y=a%20b");
  EXPECT_EQ(Header("X-Who"), "alice:secret:POST:https");
  EXPECT_EQ(Header("X-Time"), "1700000000");
  // Hex of the SHA-256 of the body text.
  EXPECT_EQ(Header("X-Body"), "015abd7f5cc57a2dd94b7590f04ad8084273905ee33ec5cebeae62276a97f862");
  EXPECT_EQ(Header("X-Constant"), "plain text");
  EXPECT_EQ(Header("X-Empty"), "");
  EXPECT_EQ(m_request.pGetHeader(kHdrDate)->sValueText(),
            "1700000000");         // a known name goes by its identifier
  EXPECT_EQ(m_host.nCompiled, 7);  // empty formulas and nameless entries never reach the engine
}

TEST_F(HttpFormulas, TimestampFormula) {
  // A timestamp formula takes the clock's place: "17" & "00" gives the text 1700.
  m_inputs.sTimestampFormula = "=\"17\" & \"00\"";
  SHttpError err;
  ASSERT_TRUE(bComputeHeaders(m_request, {{"X-T", "=TIMESTAMP"}}, m_inputs, err));
  EXPECT_EQ(Header("X-T"), "1700");

  // A formula of only blanks and '=' counts as empty and fails with kErrGeneral and its own
  // message, without reaching the compiler as a bad formula.
  m_inputs.sTimestampFormula = "  =  ";
  SHttpError empty;
  EXPECT_FALSE(bComputeHeaders(m_request, {{"X-T", "=TIMESTAMP"}}, m_inputs, empty));
  EXPECT_EQ(empty.dwCode, kErrGeneral);
  EXPECT_EQ(empty.sText,
            "la formule pour la r\xE9"
            "cup\xE9"
            "ration de l'horodatage est vide");

  // A formula that compiles but names nothing known fails with a second, different message.
  m_inputs.sTimestampFormula = "=NOSUCHNAME";
  SHttpError invalid;
  EXPECT_FALSE(bComputeHeaders(m_request, {{"X-T", "=TIMESTAMP"}}, m_inputs, invalid));
  EXPECT_EQ(invalid.sText,
            "la formule pour la r\xE9"
            "cup\xE9"
            "ration de l'horodatage du serveur n'est pas valide");
}

TEST_F(HttpFormulas, FailuresEndTheRequestWithTheFormulaError) {
  SHttpError bad;
  EXPECT_FALSE(bComputeHeaders(m_request, {{"X-A", "=UPPER(\"a\""}}, m_inputs, bad));
  // An unclosed call fails with the engine's own code, and the text contains the engine's message.
  EXPECT_EQ(bad.dwCode, 0x2800001u);
  EXPECT_NE(bad.sText.find("formule invalide"), std::string::npos);
  SHttpError unknown;
  EXPECT_FALSE(bComputeHeaders(m_request, {{"X-A", "=UNKNOWNVALUE"}}, m_inputs, unknown));
  // An unknown name appears in the error text.
  EXPECT_NE(unknown.sText.find("UNKNOWNVALUE"), std::string::npos);
}

TEST_F(HttpFormulas, ValuesWithLineBreaksAreNotWritten) {
  SHttpError err;
  // Computing the value succeeds. The CR LF inside it is caught only when the request is written,
  // which returns kErrHeaderText.
  ASSERT_TRUE(bComputeHeaders(m_request, {{"X-Evil", "=\"a\" & CHAR(13) & CHAR(10) & \"Injected: 1\""}},
                              m_inputs, err));
  std::string s;
  EXPECT_EQ(m_request.nWrite(CHostVariant(), s), kErrHeaderText);
}

TEST_F(HttpFormulas, NamedValueList) {
  // The list is NUL-separated NAME=value entries ending in a double NUL, and a host or user value
  // appears under each of its two names.
  std::string s = sNamedValues(m_request, m_inputs, "42");
  EXPECT_NE(s.find(Bytes("HOTE=api.example.com\0HOST=api.example.com\0")), std::string::npos);
  EXPECT_NE(s.find(Bytes("\0SCHEME=https\0HOTE=")), std::string::npos);  // one entry when both names agree
  EXPECT_NE(s.find(Bytes("\0PORT=8443\0UTILISATEUR=alice\0")), std::string::npos);
  EXPECT_EQ(s.substr(s.size() - 2), std::string("\0\0", 2));
}

TEST(HttpFormulasNoHost, EngineMissing) {
  IHostServices* pPrevious = NHostBridge::pHostServices();
  NHostBridge::SetHostServices(nullptr);
  CHTTPRequest request;
  SHttpError err;
  // With no host services there is no formula engine, so computing fails with kErrGeneral. The
  // previous services are restored afterwards so later tests see them.
  EXPECT_FALSE(bComputeHeaders(request, {{"X-A", "=1"}}, SFormulaInputs{}, err));
  EXPECT_EQ(err.dwCode, kErrGeneral);
  NHostBridge::SetHostServices(pPrevious);
}
