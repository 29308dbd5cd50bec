// A whole subscriber life against the bank simulator under each protocol
// version: initialisation, bank keys, downloads, uploads, key change and
// suspension. Every request the client posts is checked against the
// official schema of its version.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "ebicstest.h"
#include "tests/support/scopedhost.h"

using namespace NEbicsTest;

namespace {

// The number selects the protocol for NewClient; the name also feeds the subscriber's user name,
// the schema lookup, the bank key file name and the test name.
struct SVersionCase {
  std::uint32_t nVersion;
  const char* pszVersion;
  const char* pszSignatureSchema;
};

class EbicsSession : public ::testing::TestWithParam<SVersionCase> {
 protected:
  // Each version uses its own user, for example USERH004, and every request the client posts is
  // recorded for ExpectRequestsValid.
  void SetUp() override {
    ASSERT_TRUE(m_bank.bRunning());
    const SVersionCase& c = GetParam();
    m_sUser = std::string("USER") + c.pszVersion;
    m_pClient = NewClient(m_host.pHostObject(), c.nVersion, m_bank.sUrl(), "PARTNER1", m_sUser);
    m_pClient->SetPostObserverForTesting([this](const std::string& s) { m_aRequests.push_back(s); });
  }

  // Every posted request validates against its version's schema (HEV: H000).
  void ExpectRequestsValid() {
    for (const std::string& s : m_aRequests) {
      // The HEV request is recognised by its element name because it is checked against the H000
      // schema in every version.
      bool bHev = s.find("ebicsHEVRequest") != std::string::npos;
      std::string sErrors = sSchemaErrors(s, bHev ? "H000/ebics_hev.xsd" : sSchemaOf(GetParam().pszVersion));
      EXPECT_EQ(sErrors, "") << s.substr(0, 600);
    }
    // Clearing lets a later call check only the requests posted since.
    m_aRequests.clear();
  }

  // Members are built in declaration order and destroyed in reverse, so the client goes before the
  // bank and the host it was made from.
  NTestSupport::CScopedHost m_host;
  CBank m_bank;
  ClientPtr m_pClient;
  std::string m_sUser;
  std::vector<std::string> m_aRequests;
};

TEST_P(EbicsSession, SubscriberLifeAgainstTheBank) {
  const SVersionCase& c = GetParam();
  // True only for the H005 case; it is passed to INI, HIA and PUB and chooses BTD and BTU over the
  // named downloads and FUL.
  const bool bH005 = c.nVersion >= 5;
  CHostVariant v;
  ASSERT_TRUE(m_pClient->bExecute_HEV(false, &v)) << v.sErrorMessage();
  // HEV yields three entries, the first holding the pair H003 and 02.40.
  ASSERT_EQ(v.aList().size(), 3u);
  EXPECT_EQ(v.aList()[0].aList()[0].sText(), "H003");
  EXPECT_EQ(v.aList()[0].aList()[1].sText(), "02.40");

  ASSERT_TRUE(m_pClient->bExecute_INI(bH005, &v)) << v.sErrorMessage();
  ASSERT_TRUE(m_pClient->bExecute_HIA(bH005, &v)) << v.sErrorMessage();
  ASSERT_TRUE(m_pClient->bExecute_HPB(&v)) << v.sErrorMessage();
  CHostVariant vAuthKey;
  m_pClient->GetBankAuthenticationKey(&vAuthKey);
  // The key file name carries the version, for example SIMBANK_H004X002.der.
  EXPECT_EQ(vAuthKey.sFileName(), std::string("SIMBANK_") + c.pszVersion + "X002.der");
  // Saved and read back by a new client under the same names.
  std::string sDir = sTempDir() + "/keys-" + c.pszVersion + "/";
  std::filesystem::create_directories(sDir);
  ASSERT_TRUE(m_pClient->bSaveBankKeys(sDir.c_str(), &v)) << v.sErrorMessage();
  struct stat st {};
  ASSERT_EQ(::stat((sDir + vAuthKey.sFileName()).c_str(), &st), 0);
  // The saved key file is expected to be readable by all and writable only by its owner.
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  ClientPtr pReloaded = NewClient(m_host.pHostObject(), c.nVersion, m_bank.sUrl(), "PARTNER1", m_sUser);
  pReloaded->LoadBankKeys(sDir.c_str());
  for (std::uint32_t nKey : {kEbicsKeyBankAuthentication, kEbicsKeyBankEncryption}) {
    EXPECT_NE(pReloaded->sGetKeyDigest(nKey, false), "");
    // A fresh client that only loaded the saved files must hold the same non-empty digests, so
    // saving and loading keep both bank keys.
    EXPECT_EQ(pReloaded->sGetKeyDigest(nKey, false), m_pClient->sGetKeyDigest(nKey, false));
  }

  ASSERT_TRUE(m_pClient->bExecute_HPD(false, &v)) << v.sErrorMessage();
  ASSERT_FALSE(v.aList().empty());
  EXPECT_EQ(v.aList()[0].aList()[0].sText(), "Protocol");
  // Entry four of the HPD list is the recovery flag, expected true.
  EXPECT_EQ(v.aList()[4].aList()[0].sText(), "Recovery");
  EXPECT_TRUE(v.aList()[4].aList()[1].bGetBool());
  // With the flag set the raw response XML is returned instead of the list.
  ASSERT_TRUE(m_pClient->bExecute_HPD(true, &v)) << v.sErrorMessage();
  EXPECT_NE(v.sText().find("HPDResponseOrderData"), std::string::npos);
  // Each of the four order types is called through a member pointer with the same arguments and
  // must return an XML document.
  for (auto pfn :
       {&CEBICS::bExecute_HAA, &CEBICS::bExecute_HTD, &CEBICS::bExecute_HKD, &CEBICS::bExecute_HAC}) {
    ASSERT_TRUE(((*m_pClient).*pfn)(false, &v)) << v.sErrorMessage();
    EXPECT_NE(v.sText().find("<?xml"), std::string::npos);
  }
  ASSERT_TRUE(m_pClient->bExecute_PTK(false, &v)) << v.sErrorMessage();
  EXPECT_EQ(v.sText(), "PTK protocol line 1\r\nline 2\r\n");

  SSystemTime stNone{};
  if (!bH005) {
    // Any order type by name, with order parameters given as XML.
    const char* pszParams =
        "<StandardOrderParams><DateRange><Start>2026-01-01</Start><End>2026-01-31</End></DateRange>"
        "</StandardOrderParams>";
    ASSERT_TRUE(m_pClient->bExecute_Download("C53", "", pszParams, "", &v)) << v.sErrorMessage();
    EXPECT_EQ(v.sText(), "C53 statement");
    // Several segments of 1024 characters, joined and decrypted once; the host hears of each.
    std::vector<std::string> aProgress;
    // The sink records every progress call; the first must be "download 1/N" and the last
    // "download N/N" for the same total N.
    m_host.Host().SetProgressSink([&](const char* pszTask, std::uint64_t nDone, std::uint64_t nTotal) {
      aProgress.push_back(std::string(pszTask) + " " + std::to_string(nDone) + "/" + std::to_string(nTotal));
    });
    ASSERT_TRUE(m_pClient->bExecute_FDL("camt.053.001.02", "", &stNone, &stNone, &v)) << v.sErrorMessage();
    // The sink captures aProgress by reference and aProgress ends with this block, so the sink is
    // removed right after the download.
    m_host.Host().SetProgressSink(nullptr);
    EXPECT_EQ(v.sText(), CBank::sFdlData());
    ASSERT_GE(aProgress.size(), 2u);
    EXPECT_EQ(aProgress.front().substr(0, 11), "download 1/");
    std::string sTotal = aProgress.front().substr(aProgress.front().find('/') + 1);
    EXPECT_EQ(aProgress.back(), "download " + sTotal + "/" + sTotal);
    // Everything fetched: 090005 is an empty success.
    ASSERT_TRUE(m_pClient->bExecute_FDL("camt.053.001.02", "", &stNone, &stNone, &v)) << v.sErrorMessage();
    EXPECT_TRUE(v.bIsEmpty());
    SSystemTime stStart{2026, 1, 0, 1}, stEnd{2026, 1, 0, 31};
    ASSERT_TRUE(m_pClient->bExecute_FDL("pain.002.001.03", "FR", &stStart, &stEnd, &v)) << v.sErrorMessage();
    EXPECT_EQ(v.sText(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Document>Zo\xe9</Document>");
  } else {
    ASSERT_TRUE(m_pClient->bExecute_BTD("EOP", "DE", "camt.053", "", "", "XML", "", &stNone, &stNone, &v))
        << v.sErrorMessage();
    EXPECT_EQ(v.sText(), "<Document>BTD statement</Document>");
  }

  // About 1400 characters of OrderData: two segments of 1024.
  std::string sData = sNoise(1800);
  m_pClient->SetSegmentSizeForTesting(1024);
  if (!bH005) {
    // A bank fault is set for this upload, yet the upload must still succeed and report its second
    // of two segments last.
    m_bank.SetFaults({"61101:FUL:2"});
    std::string sLastProgress;
    m_host.Host().SetProgressSink([&](const char* pszTask, std::uint64_t nDone, std::uint64_t nTotal) {
      sLastProgress = std::string(pszTask) + " " + std::to_string(nDone) + "/" + std::to_string(nTotal);
    });
    ASSERT_TRUE(m_pClient->bExecute_FUL("pain.001.001.03", "FR", sData.c_str(), "", &v)) << v.sErrorMessage();
    m_host.Host().SetProgressSink(nullptr);
    EXPECT_EQ(sLastProgress, "upload 2/2");
    // The upload's result text is expected to be 32 characters long.
    EXPECT_EQ(v.sText().size(), 32u);
    m_bank.SetFaults({});
    CHostVariant vRefused;
    // Under protocol version 5 FUL is refused with a message naming BTU; the case's version is
    // restored afterwards.
    m_pClient->SetProtocolVersion(5);
    EXPECT_FALSE(m_pClient->bExecute_FUL("pain.001.001.03", "FR", "x", "", &vRefused));
    EXPECT_NE(vRefused.sErrorMessage().find("BTU"), std::string::npos);
    m_pClient->SetProtocolVersion(c.nVersion);
  } else {
    CHostVariant vData(sData);
    ASSERT_TRUE(
        m_pClient->bExecute_BTUFile("SCT", "", "", "pain.001", "03", "", "XML", "payments.xml", &vData, &v))
        << v.sErrorMessage();
    EXPECT_EQ(v.sText().size(), 32u);
  }
  CHostVariant vNew(Keys().sNewSignaturePfx);
  ASSERT_TRUE(m_pClient->bExecute_PUB(&vNew, bH005, &v)) << v.sErrorMessage();
  // The bank now knows the new signature key: a client holding it suspends the subscriber.
  ClientPtr pNewKey = NewClient(m_host.pHostObject(), c.nVersion, m_bank.sUrl(), "PARTNER1", m_sUser);
  CHostVariant vNewSig(Keys().sNewSignaturePfx);
  pNewKey->SetSignatureCertificate(&vNewSig);
  pNewKey->LoadBankKeys(sDir.c_str());
  pNewKey->SetPostObserverForTesting([this](const std::string& s) { m_aRequests.push_back(s); });
  ASSERT_TRUE(pNewKey->bExecute_SPR(m_sUser.c_str(), &v)) << v.sErrorMessage();
  EXPECT_TRUE(v.bGetBool());
  // Suspended: the bank refuses the next order.
  EXPECT_FALSE(m_pClient->bExecute_HAA(false, &v));
  EXPECT_NE(v.sErrorMessage().find("code 91002"), std::string::npos) << v.sErrorMessage();
  ExpectRequestsValid();
}

// Test names end in the version name, for example
// Versions/EbicsSession.SubscriberLifeAgainstTheBank/H004.
INSTANTIATE_TEST_SUITE_P(Versions, EbicsSession,
                         ::testing::Values(SVersionCase{3, "H003", "S001"}, SVersionCase{4, "H004", "S001"},
                                           SVersionCase{5, "H005", "S002"}),
                         [](const auto& info) { return std::string(info.param.pszVersion); });

}  // namespace
