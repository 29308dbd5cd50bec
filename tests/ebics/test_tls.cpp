// The bank over HTTPS: its certificate is checked, and a private authority
// can be trusted through the EBICS_CAFILE setting.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ebicstest.h"
#include "rest/restclient.h"
#include "tests/support/scopedhost.h"
#include "tests/support/tlspeers.h"

using namespace NEbicsTest;

namespace {

// With WEBSERVICE_CAFILE unset, HEV must fail with error 0x2800001 from the post step; once
// EBICS_CAFILE names the test authority the same client succeeds.
TEST(EbicsTls, BankCertificateIsCheckedAgainstTheConfiguredAuthority) {
  ::unsetenv("WEBSERVICE_CAFILE");
  NTestSupport::CTempFolder folder;
  std::string sError;
  ASSERT_TRUE(NTestSupport::bMakeTestCertificates(folder.sPath(), sError)) << sError;
  CBank bank(1024, folder / "server.pem", folder / "server.key");
  ASSERT_TRUE(bank.bRunning());
  NTestSupport::CScopedHost host;
  ClientPtr p = NewClient(host.pHostObject(), 4, bank.sUrl(), "PARTNER", "USER");
  CHostVariant v;
  EXPECT_FALSE(p->bExecute_HEV(false, &v));  // unknown authority
  EXPECT_EQ(v.dwErrorCode(), 0x2800001u);
  EXPECT_NE(v.sErrorMessage().find("CEBICS::__sPost ("), std::string::npos) << v.sErrorMessage();
  host.SetSetting("EBICS_CAFILE", folder / "ca.pem");
  ASSERT_TRUE(p->bExecute_HEV(true, &v)) << v.sErrorMessage();
  EXPECT_NE(v.sText().find("ebicsHEVResponse"), std::string::npos);
  // The REST clients are reset at the end of the test, as in the threaded test that also uses TLS.
  NRest::ResetClients();
}

}  // namespace
