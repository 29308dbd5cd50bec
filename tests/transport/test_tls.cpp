// https through the transport against Apache with the test certificates,
// and the minimum TLS version setting.
#include "hostbridge/hostbridge.h"
#include "net/socketcodes.h"
#include "net/tlschannel.h"
#include "net/tlsclientcert.h"
#include "tests/support/tlspeers.h"
#include "tests/transport/webtest.h"

namespace NTransportTest {
namespace {

using namespace NHTTP;

class Tls : public CTransportTest {};

TEST_F(Tls, TrustedServerWithCredentials) {
  transport.SetAuthScheme(NWWW::kAuthDigest);
  transport.SetUser(kUser);
  transport.SetPassword(kPassword);
  for (const char* pszHost : {"localhost", "127.0.0.1"}) {
    std::string sUrl = "https://" + std::string(pszHost) + ":" + std::to_string(CWebPeers::nApache(kTls)) +
                       "/digest/echo?tls=1";
    CHTTPRequest request = Request(sUrl);
    ASSERT_TRUE(transport.bSend(request, answer)) << pszHost << ": " << transport.sGetError();
    EXPECT_EQ(Echoed(answer, "TARGET"), "TARGET /digest/echo?tls=1");
    EXPECT_TRUE(transport.bCurrentTls());
  }
}

TEST_F(Tls, RefusedCertificatesEndTheSend) {
  for (EApache e : {kExpired, kWrongHost, kUntrusted}) {
    CHTTPRequest request = Request(Url(CWebPeers::nApache(e), "/cgi/echo", true));
    EXPECT_FALSE(transport.bSend(request, answer)) << e;
    EXPECT_EQ(transport.dwGetError(), NNetDialogue::kErrHandshake) << e << ": " << transport.sGetError();
    EXPECT_FALSE(transport.sGetError().empty());
    EXPECT_FALSE(transport.Socket().bIsConnected());
  }
  // Under TLS 1.3 the server refuses a client certificate after the
  // handshake: the refusal comes with the answer.
  CHTTPRequest request = Request(Url(CWebPeers::nApache(kClientCert), "/cgi/echo", true));
  EXPECT_FALSE(transport.bSend(request, answer));
  EXPECT_NE(transport.sGetError().find("alert"), std::string::npos) << transport.sGetError();
}

// Credentials given for https never go to plain http, even on the same host.
TEST_F(Tls, RedirectToPlainHttpDropsCredentials) {
  transport.SetAuthScheme(NWWW::kAuthBasic);
  transport.SetUser(kUser);
  transport.SetPassword(kPassword);
  std::string sPlain = Url(CWebPeers::nApache(kMain), "/cgi/echo");
  CHTTPRequest request =
      Request(Url(CWebPeers::nApache(kTls), "/basic/echo?status=302&location=" + sPlain, true));
  ASSERT_TRUE(transport.bSend(request, answer)) << transport.sGetError();
  EXPECT_FALSE(transport.bCurrentTls());
  EXPECT_EQ(Echoed(answer, "HEADER authorization"), "");
}

TEST_F(Tls, MinimumVersionSetting) {
  const struct {
    const char* pszSetting;
    bool bConnects;
    const char* pszProtocol;
  } kCases[] = {
      {nullptr, true, "TLSv1.2"}, {"1.2", true, "TLSv1.2"}, {"1.3", false, ""},
      {"1.0", true, "TLSv1.2"},   {"1.5", false, ""},
  };
  for (const auto& c : kCases) {
    NTestSupport::CScopedHost scoped;
    if (c.pszSetting) scoped.SetSetting("WEBSERVICE_TLS_MIN", c.pszSetting);
    CHTTPTransport t(scoped.pHostObject());
    t.Configure("WEBSERVICE_TIMEOUT", "CLIENTWEBSERVICE_LOG", "LOG_WS", "txt");
    bool bUp = t.bConnect("localhost", static_cast<std::uint32_t>(CWebPeers::nApache(kTls12Only)), true);
    std::string sSetting = c.pszSetting ? c.pszSetting : "(default)";
    EXPECT_EQ(bUp, c.bConnects) << sSetting << ": " << t.sGetError();
    if (bUp) {
      EXPECT_EQ(t.Socket().pGetTLS()->sProtocol(), c.pszProtocol) << sSetting;
    }
  }
  NTestSupport::CScopedHost scoped;
  scoped.SetSetting("WEBSERVICE_TLS_MIN", "1.5");
  CHTTPTransport t(scoped.pHostObject());
  EXPECT_FALSE(t.bConnect("localhost", static_cast<std::uint32_t>(CWebPeers::nApache(kTls)), true));
  EXPECT_EQ(t.sGetError(), NHostBridge::sMessageText(kMsgBadTlsMinimum, "1.5"));
  // The setting means nothing to plain http.
  EXPECT_TRUE(t.bConnect("127.0.0.1", static_cast<std::uint32_t>(CWebPeers::nApache(kMain)), false));
}

// A server that trusts only the client root gets the intermediate with the
// client certificate, from a PEM bundle or a PKCS#12 file.
TEST_F(Tls, ClientCertificateGoesWithItsChain) {
  const struct {
    const char* pszFile;
    bool bPkcs12;
    bool bChain;
    bool bAccepted;
  } kCases[] = {
      {"chainclient-bundle.pem", false, true, true},
      {"chainclient.p12", true, true, true},
      {"chainclient.p12", true, false, false},  // the certificate alone
  };
  for (const auto& c : kCases) {
    std::string sData = NTestSupport::sReadFile(CWebPeers::sFile(c.pszFile)), sError;
    NCrypto::CCertificate cert;
    ASSERT_TRUE(c.bPkcs12 ? cert.bLoadPkcs12(sData, "chain") : cert.bLoadFromBytes(sData)) << c.pszFile;
    if (!c.bPkcs12) cert.SetEncryptedKey(sData);
    std::vector<NCrypto::CCertificate> aChain;
    ASSERT_TRUE(NNetDialogue::bReadCertificateChain(sData, "chain", aChain, sError)) << sError;
    EXPECT_EQ(aChain.size(), c.bPkcs12 ? 1u : 2u) << c.pszFile;  // the bundle holds the root too
    CHTTPTransport t(host.pHostObject());
    auto pChannel = std::make_unique<NNetDialogue::CTLSChannel>(t.Socket());
    pChannel->SetClientCertSelection(
        [cert](NCrypto::CCertificate& out, const std::vector<std::string>&, bool) {
          out = cert;
          return NNetDialogue::kSecOk;
        });
    if (c.bChain) pChannel->SetClientChain(aChain);
    t.Socket().AttachTLS(std::move(pChannel));
    CHTTPRequest request = Request(Url(CWebPeers::nApache(kClientChain), "/cgi/echo", true));
    EXPECT_EQ(t.bSend(request, answer), c.bAccepted) << c.pszFile << ": " << t.sGetError();
    if (c.bAccepted) {
      EXPECT_EQ(answer.nStatusCode(), 200);
    }
  }
  std::vector<NCrypto::CCertificate> aChain;
  std::string sError;
  EXPECT_FALSE(NNetDialogue::bReadCertificateChain(
      NTestSupport::sReadFile(CWebPeers::sFile("chainclient.p12")), "wrong", aChain, sError));
  EXPECT_FALSE(sError.empty());
}

}  // namespace
}  // namespace NTransportTest
