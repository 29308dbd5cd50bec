// The client as the host gets it from the factory: whatever goes wrong
// inside, the host sees false and an error, never an exception.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "ebics/ebicsfactory.h"
#include "ebicstest.h"
#include "tests/support/scopedhost.h"

using namespace NEbicsTest;

namespace {

// A host object whose settings fail the way a host's own code might.
class CThrowingHost final : public IHostObject {
 public:
  // Forwards host services and language to a real host, but both setting readers throw:
  // runtime_error for numbers and bad_alloc for text.
  explicit CThrowingHost(IHostObject* pReal) : m_pReal(pReal) {}
  // Reference counting does nothing, because the object lives on the test's stack.
  std::uint32_t nAddRef() override { return 1; }
  std::uint32_t nRelease() override { return 1; }
  IHostServices* pGetHostServices() override { return m_pReal->pGetHostServices(); }
  std::uint32_t nGetLanguage() override { return m_pReal->nGetLanguage(); }
  std::uint32_t dwGetSetting(const char*) override { throw std::runtime_error("settings unreadable"); }
  void vGetSettingText(std::string*, const char*) override { throw std::bad_alloc(); }

 private:
  IHostObject* m_pReal;
};

struct SRelease {
  void operator()(IEBICS* p) const { p->nRelease(); }
};
using GuardedPtr = std::unique_ptr<IEBICS, SRelease>;

// Gets the client from the factory the way a host would; the one reference added here is released
// by SRelease. A null result stays null, and the tests assert on it.
GuardedPtr NewGuarded(IHostObject* pHost) {
  IEBICS* p = NEbics::pCreateEbicsClient(pHost);
  if (p) p->nAddRef();
  return GuardedPtr(p);
}

}  // namespace

TEST(EbicsBoundary, ACertificatePathNamingAFolderIsAnError) {
  NTestSupport::CScopedHost host;
  GuardedPtr p = NewGuarded(host.pHostObject());
  ASSERT_TRUE(p);
  p->SetURL("http://127.0.0.1:9/ebics");
  p->SetIdentifiers("SIMBANK", "P1", "U1");
  const std::string sFolder = sTempDir() + "/keys.d";
  std::filesystem::create_directories(sFolder);
  // The signature certificate path names a folder rather than a file.
  CHostVariant vCert(sFolder);
  p->SetSignatureCertificate(&vCert);
  CHostVariant vResult;
  EXPECT_FALSE(p->bExecute_INI(true, &vResult));
  ASSERT_TRUE(vResult.bIsError());
  EXPECT_NE(vResult.sErrorMessage().find("directory"), std::string::npos) << vResult.sErrorMessage();
  // No key was loaded, so the signature digest is empty.
  EXPECT_TRUE(p->sGetKeyDigest(kEbicsKeySignature, false).empty());
}

TEST(EbicsBoundary, ExceptionsInsideComeBackAsErrors) {
  NTestSupport::CScopedHost real;
  CThrowingHost host(real.pHostObject());
  GuardedPtr p = NewGuarded(&host);
  ASSERT_TRUE(p);
  p->SetURL("http://127.0.0.1:9/ebics");
  p->SetIdentifiers("SIMBANK", "P1", "U1");
  CHostVariant vResult;
  // A settings read that throws is reported in the result, with both the exception text and the
  // method's name.
  EXPECT_FALSE(p->bExecute_HEV(false, &vResult));
  ASSERT_TRUE(vResult.bIsError());
  EXPECT_NE(vResult.sErrorMessage().find("settings unreadable"), std::string::npos)
      << vResult.sErrorMessage();
  EXPECT_NE(vResult.sErrorMessage().find("bExecute_HEV"), std::string::npos) << vResult.sErrorMessage();
  // Operations without a result variant answer empty or false.
  EXPECT_TRUE(p->sGetKeyPem(kEbicsKeyBankAuthentication).empty());
  EXPECT_FALSE(p->bIsPublicKeyOnly(kEbicsKeyBankAuthentication));
}
