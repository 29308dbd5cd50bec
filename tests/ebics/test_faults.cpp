// Broken answers from the bank: each gives its error and never a partial
// result. One initialised H004 subscriber serves every case; the faults are
// switched through the simulator's faults file.
#include <gtest/gtest.h>

#include "ebicstest.h"
#include "tests/support/scopedhost.h"

using namespace NEbicsTest;

namespace {

class EbicsFaults : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_pHost = new NTestSupport::CScopedHost();
    s_pBank = new CBank(1024);
    ClientPtr p = NewClient(s_pHost->pHostObject(), 4, s_pBank->sUrl(), "PARTNERF", "USERF");
    CHostVariant v;
    s_bReady = p->bExecute_INI(false, &v) && p->bExecute_HIA(false, &v) && p->bExecute_HPB(&v);
    p->GetBankAuthenticationKey(&s_vBankAuth);
    p->GetBankEncryptionKey(&s_vBankEnc);
  }
  static void TearDownTestSuite() {
    delete s_pBank;
    delete s_pHost;
  }
  void SetUp() override { ASSERT_TRUE(s_bReady); }
  void TearDown() override { s_pBank->SetFaults({}); }

  // A client with the bank keys HPB gave.
  ClientPtr Client() {
    ClientPtr p = NewClient(s_pHost->pHostObject(), 4, s_pBank->sUrl(), "PARTNERF", "USERF");
    CHostVariant vAuth = s_vBankAuth, vEnc = s_vBankEnc;
    p->SetBankAuthenticationKey(&vAuth);
    p->SetBankEncryptionKey(&vEnc);
    return p;
  }

  static NTestSupport::CScopedHost* s_pHost;
  static CBank* s_pBank;
  static bool s_bReady;
  static CHostVariant s_vBankAuth, s_vBankEnc;
};

NTestSupport::CScopedHost* EbicsFaults::s_pHost = nullptr;
CBank* EbicsFaults::s_pBank = nullptr;
bool EbicsFaults::s_bReady = false;
CHostVariant EbicsFaults::s_vBankAuth, EbicsFaults::s_vBankEnc;

struct SFaultCase {
  const char* pszFault;
  std::uint32_t dwCode;
  const char* pszText;  // part of the message
};

TEST_F(EbicsFaults, EachBrokenAnswerGivesItsError) {
  const SFaultCase kCases[] = {
      {"http500:HAA", 0x2800001, "CEBICS::__sPost (1)\r\n"},
      {"empty:HAA", 0x2800001, "empty response"},
      {"truncate:HAA", 0x2800001, "CEBICS::__sPost (4) / content-type\r\n"},
      {"close:HAA", 0x2800001, "CEBICS::__sPost ("},
      {"html:HAA", 0x46002328, "ReturnCodeOk"},
      {"cut:HAA", 0x46002328, "ReturnCodeOk"},
      {"badsig:HAA", 0x46002328, "Fonction : CEBICS::_bVerifXMLSigned (2750)"},
      {"rc:HAA:091002", 0x46002328, "code 91002 ([EBICS_INVALID_USER_OR_USER_STATE]"},
      {"rc:HAA:090003", 0x46002329, "code 90003"},
      {"rc:HAA:090004", 0x46002328, "code 90004"},
      // A fault in the Transfer phase of a multi-segment download.
      {"badsig:FDL:Transfer", 0x46002328, "(2750)"},
      {"http500:FDL:Transfer", 0x2800001, "CEBICS::__sPost (1)"},
  };
  for (const SFaultCase& c : kCases) {
    SCOPED_TRACE(c.pszFault);
    s_pBank->SetFaults({c.pszFault});
    ClientPtr p = Client();
    CHostVariant v;
    SSystemTime stNone{};
    bool bFdl = std::string(c.pszFault).find("FDL") != std::string::npos;
    bool bOk =
        bFdl ? p->bExecute_FDL("camt.053.001.02", "", &stNone, &stNone, &v) : p->bExecute_HAA(false, &v);
    EXPECT_FALSE(bOk);
    ASSERT_TRUE(v.bIsError()) << v.sText().substr(0, 200);  // an error and nothing else
    EXPECT_EQ(v.dwErrorCode(), c.dwCode) << v.sErrorMessage();
    EXPECT_NE(v.sErrorMessage().find(c.pszText), std::string::npos) << v.sErrorMessage();
  }
}

TEST_F(EbicsFaults, NoDownloadDataIsAnEmptySuccessWithoutReceipt) {
  s_pBank->SetFaults({"rc:PTK:090005"});
  ClientPtr p = Client();
  std::vector<std::string> aPhases;
  p->SetPostObserverForTesting([&](const std::string& s) {
    aPhases.push_back(s.find("<TransactionPhase>Receipt") != std::string::npos ? "Receipt" : "other");
  });
  CHostVariant v(std::string("left over"));
  ASSERT_TRUE(p->bExecute_PTK(false, &v)) << v.sErrorMessage();
  EXPECT_TRUE(v.bIsEmpty());
  EXPECT_EQ(aPhases, std::vector<std::string>{"other"});
}

// The bank's answers are verified with a bare public key as well.
TEST_F(EbicsFaults, BarePublicBankKeyStillVerifiesTheAnswers) {
  ClientPtr p = NewClient(s_pHost->pHostObject(), 4, s_pBank->sUrl(), "PARTNERF", "USERF");
  CHostVariant vAuth(sReadFile(s_pBank->sState() + "/bank/x002.pub.pem"));
  CHostVariant vEnc = s_vBankEnc;
  p->SetBankAuthenticationKey(&vAuth);
  p->SetBankEncryptionKey(&vEnc);
  EXPECT_TRUE(p->bIsPublicKeyOnly(kEbicsKeyBankAuthentication));
  CHostVariant v;
  ASSERT_TRUE(p->bExecute_HAA(false, &v)) << v.sErrorMessage();
  s_pBank->SetFaults({"badsig:HAA"});
  EXPECT_FALSE(p->bExecute_HAA(false, &v));
  EXPECT_NE(v.sErrorMessage().find("(2750)"), std::string::npos) << v.sErrorMessage();
}

TEST_F(EbicsFaults, RecoveryStopsAfterTwoResumptions) {
  s_pBank->SetFaults({"61101:FUL:2:3"});
  ClientPtr p = Client();
  p->SetSegmentSizeForTesting(1024);
  std::string sData = sNoise(1800, 7);
  CHostVariant v;
  EXPECT_FALSE(p->bExecute_FUL("camt.054", "", sData.c_str(), "", &v));
  EXPECT_NE(v.sErrorMessage().find("code 61101"), std::string::npos) << v.sErrorMessage();
  s_pBank->SetFaults({"61101:FUL:2:2"});
  EXPECT_TRUE(p->bExecute_FUL("camt.054", "", sData.c_str(), "", &v)) << v.sErrorMessage();
}

// What the bank verifies and stores: pain files in UTF-8 on one line, other
// files byte for byte; the signature leaves CR, LF and Ctrl-Z out of both.
TEST_F(EbicsFaults, UploadedFilesAsTheBankStoresThem) {
  ClientPtr p = Client();
  const struct {
    const char* pszComment;
    const char* pszFormat;
    std::string sData, sStored;
  } kCases[] = {
      {"pain: Windows-1252 to UTF-8, CR, LF and TAB out, Ctrl-Z kept", "pain.001.001.03",
       "<Nm>Soci\xe9t\xe9\r\n\t\x80 \x81</Nm>\x1a\r\n",
       "<Nm>Soci\xc3\xa9t\xc3\xa9\xe2\x82\xac \xc2\x81</Nm>\x1a"},
      {"other format unchanged", "camt.054", "a\r\nb\tc\x1a\xe9\r\n", "a\r\nb\tc\x1a\xe9\r\n"},
  };
  for (const auto& c : kCases) {
    CHostVariant v;
    ASSERT_TRUE(p->bExecute_FUL(c.pszFormat, "", c.sData.c_str(), "", &v))
        << c.pszComment << ": " << v.sErrorMessage();
    EXPECT_EQ(sReadFile(s_pBank->sState() + "/uploads/FUL/" + v.sText()), c.sStored) << c.pszComment;
  }
}

// Order data past the size limit fail; the negative receipt keeps the file
// at the bank for a later download.
TEST_F(EbicsFaults, OrderDataPastTheLimitFailWithANegativeReceipt) {
  ClientPtr p = Client();
  SSystemTime stNone{};
  CHostVariant v;
  struct {
    const char* pszLimit;
    const char* pszText;
  } kCases[] = {
      {"1000", "1000 octets"},                               // the joined segments
      {"10000", "CEBICS::_bDecodeInflateOrderData (3103)"},  // the inflated data
  };
  for (const auto& c : kCases) {
    s_pHost->SetSetting("EBICS_MAX_ORDER_DATA", c.pszLimit);
    EXPECT_FALSE(p->bExecute_FDL("camt.053.001.02", "", &stNone, &stNone, &v));
    EXPECT_NE(v.sErrorMessage().find(c.pszText), std::string::npos) << v.sErrorMessage();
  }
  s_pHost->SetSetting("EBICS_MAX_ORDER_DATA", "");
  ASSERT_TRUE(p->bExecute_FDL("camt.053.001.02", "", &stNone, &stNone, &v)) << v.sErrorMessage();
  EXPECT_EQ(v.sText(), CBank::sFdlData());
}

// Megabyte segments: the first whole, the last with what remains.
TEST_F(EbicsFaults, LargeUploadInMegabyteSegments) {
  ClientPtr p = Client();
  std::vector<std::string> aPosted;
  p->SetPostObserverForTesting([&](const std::string& s) { aPosted.push_back(s); });
  std::string sData = sNoise(2000000, 3);
  CHostVariant v;
  ASSERT_TRUE(p->bExecute_FUL("camt.054", "", sData.c_str(), "", &v)) << v.sErrorMessage();
  ASSERT_EQ(aPosted.size(), 3u);
  EXPECT_NE(aPosted[0].find("<NumSegments>2</NumSegments>"), std::string::npos);
  auto orderData = [](const std::string& s) {
    std::size_t i = s.find("<OrderData>") + 11;
    return s.substr(i, s.find("</OrderData>") - i);
  };
  EXPECT_EQ(orderData(aPosted[1]).size(), 1048576u);
  EXPECT_NE(aPosted[1].find("lastSegment=\"false\""), std::string::npos);
  EXPECT_GT(orderData(aPosted[2]).size(), 0u);
  EXPECT_LT(orderData(aPosted[2]).size(), 1048576u);
  EXPECT_NE(aPosted[2].find("lastSegment=\"true\""), std::string::npos);
}

// The digests the host knows from the bank's letter are checked at HPB.
TEST_F(EbicsFaults, HpbRefusesKeysThatDoNotMatchTheLetter) {
  s_pHost->SetSetting("EBICS_BANKKEY_X002_SIMBANK", "00 11 22");
  ClientPtr p = NewClient(s_pHost->pHostObject(), 4, s_pBank->sUrl(), "PARTNERF", "USERF");
  CHostVariant v;
  EXPECT_FALSE(p->bExecute_HPB(&v));
  EXPECT_EQ(v.dwErrorCode(), 0x46002328u);
  EXPECT_FALSE(p->bIsPublicKeyOnly(kEbicsKeyBankAuthentication));
  CHostVariant vKey;
  p->GetBankAuthenticationKey(&vKey);
  EXPECT_FALSE(vKey.bIsFile());  // no key file value was made
  // The letter's digest as slot 21 shows it is accepted.
  ClientPtr pKnown = Client();
  s_pHost->SetSetting("EBICS_BANKKEY_X002_SIMBANK",
                      pKnown->sGetKeyDigest(kEbicsKeyBankAuthentication, false));
  EXPECT_TRUE(p->bExecute_HPB(&v)) << v.sErrorMessage();
  s_pHost->SetSetting("EBICS_BANKKEY_X002_SIMBANK", "");
}

// Order data encrypted for another key than ours are refused before decryption.
TEST_F(EbicsFaults, OrderDataForAnotherEncryptionKeyIsRefused) {
  ClientPtr p = Client();
  CHostVariant vOther(Keys().sNewSignaturePfx);
  ClientPtr pOther = NewClient(s_pHost->pHostObject(), 4, s_pBank->sUrl(), "PARTNERF", "USERF");
  pOther->SetEncryptionCertificate(&vOther);
  CHostVariant v;
  EXPECT_FALSE(pOther->bExecute_HPB(&v));
  EXPECT_NE(v.sErrorMessage().find("CEBICS::_bGetOrderData"), std::string::npos) << v.sErrorMessage();
}

}  // namespace
