// Nothing the bank delivered or was given is lost or altered: downloads reach
// the host before the receipt and are kept when the receipt's answer fails;
// uploads reach the bank byte for byte; an upload whose end is unknown says
// so; answers steer the order only once their signature holds.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "ebics/ebicserrors.h"
#include "ebicstest.h"
#include "resources/messagetable.h"
#include "tests/support/scopedhost.h"

using namespace NEbicsTest;

namespace {

// Binary data compare without printing them.
#define EXPECT_SAME_BYTES(a, b) EXPECT_TRUE((a) == (b)) << "sizes " << (a).size() << " and " << (b).size()

// A ZIP container's start and bytes of every value, NUL among them.
std::string sBinary(std::size_t n) {
  std::string s = "PK\x03\x04";
  s.push_back('\0');
  std::uint32_t x = static_cast<std::uint32_t>(n);  // bytes zlib cannot shrink
  while (s.size() < n) {
    x = x * 1103515245u + 12345u;
    s.push_back(static_cast<char>(x >> 23));
  }
  return s;
}

struct CSink final : IEBICSDataSink {
  bool bTakeOrderData(const char* p, std::size_t n, std::string* pError) override {
    ++nCalls;
    if (bRefuse) {
      *pError = "disk full";
      return false;
    }
    sData.assign(p, n);
    return true;
  }
  std::string sData;
  int nCalls = 0;
  bool bRefuse = false;
};

CHostVariant Bytes(const std::string& s) {
  CHostVariant v;
  v.SetBytes(s.data(), s.size());
  return v;
}

std::string sReceiptCode(const std::vector<std::string>& aPosted) {
  for (const std::string& s : aPosted)
    if (std::size_t i = s.find("<ReceiptCode>"); i != std::string::npos) return s.substr(i + 13, 1);
  return "";
}

// One bank and one initialised subscriber per version (the bank keys saved
// in a folder, as hosts keep them).
class EbicsData : public ::testing::TestWithParam<std::uint32_t> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_bank.bRunning());
    m_sUser = "DATA" + std::to_string(GetParam());
    m_sKeys =
        sTempDir() + "/datakeys" + std::to_string(GetParam()) + "-" + std::to_string(++s_nFolders) + "/";
    std::filesystem::create_directories(m_sKeys);
    ClientPtr p = NewClient(m_host.pHostObject(), GetParam(), m_bank.sUrl(), "PDATA", m_sUser);
    CHostVariant v;
    bool bH005 = GetParam() >= 5;
    ASSERT_TRUE(p->bExecute_INI(bH005, &v) && p->bExecute_HIA(bH005, &v) && p->bExecute_HPB(&v))
        << v.sErrorMessage();
    ASSERT_TRUE(p->bSaveBankKeys(m_sKeys.c_str(), &v)) << v.sErrorMessage();
  }

  ClientPtr Client() {
    ClientPtr p = NewClient(m_host.pHostObject(), GetParam(), m_bank.sUrl(), "PDATA", m_sUser);
    p->LoadBankKeys(m_sKeys.c_str());
    return p;
  }

  std::string sStored(const std::string& sOrderType, const CHostVariant& vTransactionId) {
    return sReadFile(m_bank.sState() + "/uploads/" + sOrderType + "/" + vTransactionId.sText());
  }

  // A binary file the bank serves: FDL by format, BTD by message name.
  bool bDownloadBinary(CEBICS& client, CHostVariant& v) {
    SSystemTime stNone{};
    if (GetParam() >= 5)
      return client.bExecute_BTD("EOP", "DE", "camt.053", "", "", "ZIP", "", &stNone, &stNone, &v);
    return client.bExecute_FDL("camt.053.zip", "", &stNone, &stNone, &v);
  }
  // Each file is served until a positive receipt: a fresh name each time.
  // The previous one is taken away: a bank that did not process the receipt serves it again.)
  void PutBinary(const std::string& sData) {
    std::string sFolder = m_bank.sData() + (GetParam() >= 5 ? "/BTD/camt.053/" : "/FDL/camt.053.zip/");
    std::filesystem::remove(sFolder + "a" + std::to_string(m_nFiles) + ".zip");
    sWriteFile(sFolder + "a" + std::to_string(++m_nFiles) + ".zip", sData);
  }
  int m_nFiles = 0;

  static int s_nFolders;
  NTestSupport::CScopedHost m_host;
  CBank m_bank;
  std::string m_sUser, m_sKeys;
};
int EbicsData::s_nFolders = 0;

TEST_P(EbicsData, BinaryDownloadsReachResultAndSinkByteForByte) {
  const std::string sZip = sBinary(1587);
  PutBinary(sZip);
  ClientPtr p = Client();
  CSink sink;
  p->SetDataSink(&sink);
  CHostVariant v;
  ASSERT_TRUE(bDownloadBinary(*p, v)) << v.sErrorMessage();
  EXPECT_SAME_BYTES(v.sText(), sZip);
  EXPECT_SAME_BYTES(sink.sData, sZip);
  EXPECT_EQ(sink.nCalls, 1);
  EXPECT_EQ(p->sGetLastWarning(), "");
}

TEST_P(EbicsData, UploadsReachTheBankByteForByte) {
  const bool bH005 = GetParam() >= 5;
  ClientPtr p = Client();
  const std::string sZip = sBinary(3000);
  // UTF-8 outside Windows-1252 (Polish, Greek, the euro sign): only the line ends go.
  const std::string sPain =
      "<Nm>\xc5\x81\xc3\xb3"
      "d\xc5\xba \xce\xa9 \xe2\x82\xac</Nm>\r\n\t<X/>\r\n";
  const std::string sPainSent =
      "<Nm>\xc5\x81\xc3\xb3"
      "d\xc5\xba \xce\xa9 \xe2\x82\xac</Nm><X/>";
  CHostVariant vZip = Bytes(sZip), vPain = Bytes(sPain), v;
  if (bH005) {
    ASSERT_TRUE(p->bExecute_BTUFile("SCT", "", "", "pain.001", "03", "", "", "a.zip", &vZip, &v))
        << v.sErrorMessage();
    EXPECT_SAME_BYTES(sStored("BTU", v), sZip);
    ASSERT_TRUE(p->bExecute_BTUFile("SCT", "", "", "pain.001", "03", "", "", "p.xml", &vPain, &v))
        << v.sErrorMessage();
    EXPECT_EQ(sStored("BTU", v), sPainSent);
  } else {
    ASSERT_TRUE(p->bExecute_FULData("zip", "", &vZip, "", &v)) << v.sErrorMessage();
    EXPECT_SAME_BYTES(sStored("FUL", v), sZip);
    ASSERT_TRUE(p->bExecute_FULData("pain.001.001.03", "", &vPain, "", &v)) << v.sErrorMessage();
    EXPECT_EQ(sStored("FUL", v), sPainSent);
  }
  // Any order type by name, with the parameters the bank wants for it.
  const char* pszParams =
      bH005 ? "<BTUOrderParams "
              "fileName=\"c.xml\"><Service><ServiceName>SCT</ServiceName><MsgName>pain.001</MsgName>"
              "</Service><SignatureFlag/></BTUOrderParams>"
            : "";
  ASSERT_TRUE(p->bExecute_Upload(bH005 ? "BTU" : "CCT", "", pszParams, &vZip, &v)) << v.sErrorMessage();
  EXPECT_SAME_BYTES(sStored(bH005 ? "BTU" : "CCT", v), sZip);
  // Nothing to send is no order.
  CHostVariant vEmpty = Bytes(""), vNumber;
  vNumber.SetInt32(7);
  for (CHostVariant* pData : {&vEmpty, &vNumber, static_cast<CHostVariant*>(nullptr)}) {
    EXPECT_FALSE(p->bExecute_Upload("CCT", "", "", pData, &v));
    EXPECT_TRUE(v.bIsError());
  }
  EXPECT_FALSE(p->bExecute_FUL("camt.054", "", "", "", &v));
  EXPECT_TRUE(v.bIsError());
}

INSTANTIATE_TEST_SUITE_P(Versions, EbicsData, ::testing::Values(3u, 4u, 5u),
                         [](const auto& info) { return "H00" + std::to_string(info.param); });

// Separate runs number their H003 orders on from the count kept beside the
// bank keys; the bank refuses an OrderID it has seen.
class EbicsOrderId : public EbicsData {};

TEST_P(EbicsOrderId, EachUploadHasItsOwnOrderId) {
  std::vector<std::string> aIds;
  CHostVariant vData(std::string("one order")), v;
  for (int i = 0; i < 3; ++i) {
    ClientPtr p = Client();  // a separate run each time
    p->SetPostObserverForTesting([&](const std::string& s) {
      if (std::size_t n = s.find("<OrderID>"); n != std::string::npos) aIds.push_back(s.substr(n + 9, 4));
    });
    ASSERT_TRUE(p->bExecute_Upload("CCT", "", "", &vData, &v)) << v.sErrorMessage();
  }
  EXPECT_EQ(aIds, (std::vector<std::string>{"A001", "A002", "A003"}));
  std::string sFile = m_sKeys + "SIMBANK_PDATA.orderid";
  struct stat st {};
  ASSERT_EQ(::stat(sFile.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A count set back makes the client repeat an OrderID: the bank says no.
  sWriteFile(sFile, "A001\n");
  ClientPtr p = Client();
  EXPECT_FALSE(p->bExecute_Upload("CCT", "", "", &vData, &v));
  EXPECT_NE(v.sErrorMessage().find("91115"), std::string::npos) << v.sErrorMessage();
}

INSTANTIATE_TEST_SUITE_P(H003, EbicsOrderId, ::testing::Values(3u),
                         [](const auto& info) { return "H00" + std::to_string(info.param); });

// Faults around the receipt and the last upload segment (H004).
class EbicsDataFaults : public EbicsData {
 protected:
  void TearDown() override { m_bank.SetFaults({}); }
};

TEST_P(EbicsDataFaults, DataAcknowledgedAreKeptWhenTheReceiptsAnswerFails) {
  const char* kFaults[] = {"badsig:FDL:Receipt", "cut:FDL:Receipt", "http500:FDL:Receipt",
                           "rc:FDL:091116:Receipt"};
  for (const char* pszFault : kFaults) {
    SCOPED_TRACE(pszFault);
    const std::string sZip = sBinary(600) + pszFault;
    PutBinary(sZip);
    m_bank.SetFaults({pszFault});
    ClientPtr p = Client();
    CSink sink;
    p->SetDataSink(&sink);
    CHostVariant v;
    ASSERT_TRUE(bDownloadBinary(*p, v)) << v.sErrorMessage();
    EXPECT_SAME_BYTES(v.sText(), sZip);
    EXPECT_SAME_BYTES(sink.sData, sZip);
    EXPECT_NE(p->sGetLastWarning().find("quittance"), std::string::npos) << p->sGetLastWarning();
  }
}

TEST_P(EbicsDataFaults, ALateReceiptAnswerKeepsTheDataToo) {
  PutBinary("late statement");
  m_host.SetSetting("EBICS_TIMEOUT", "1");
  m_bank.SetFaults({"stall:FDL:3:Receipt"});
  ClientPtr p = Client();
  CHostVariant v;
  ASSERT_TRUE(bDownloadBinary(*p, v)) << v.sErrorMessage();
  EXPECT_EQ(v.sText(), "late statement");
  EXPECT_NE(p->sGetLastWarning(), "");
  m_host.SetSetting("EBICS_TIMEOUT", "");
}

TEST_P(EbicsDataFaults, DataTheHostCannotStoreStayAtTheBank) {
  PutBinary("statement to keep");
  ClientPtr p = Client();
  std::vector<std::string> aPosted;
  p->SetPostObserverForTesting([&](const std::string& s) { aPosted.push_back(s); });
  CSink sink;
  sink.bRefuse = true;
  p->SetDataSink(&sink);
  CHostVariant v;
  EXPECT_FALSE(bDownloadBinary(*p, v));
  EXPECT_NE(v.sErrorMessage().find("disk full"), std::string::npos) << v.sErrorMessage();
  EXPECT_EQ(sReceiptCode(aPosted), "1");
  // The negative receipt left the file for the next download.
  sink.bRefuse = false;
  ASSERT_TRUE(bDownloadBinary(*p, v)) << v.sErrorMessage();
  EXPECT_EQ(sink.sData, "statement to keep");
}

TEST_P(EbicsDataFaults, UnsignedAnswersDoNotSteerTheOrder) {
  ClientPtr p = Client();
  CHostVariant v;
  // "No data" that the bank did not sign is a failure, not an empty success.
  m_bank.SetFaults({"rc:PTK:090005", "badsig:PTK"});
  EXPECT_FALSE(p->bExecute_PTK(false, &v));
  EXPECT_NE(v.sErrorMessage().find("(2750)"), std::string::npos) << v.sErrorMessage();
  // Nor does an unsigned 061101 make the upload resume.
  p->SetSegmentSizeForTesting(1024);
  std::vector<std::string> aPosted;
  p->SetPostObserverForTesting([&](const std::string& s) { aPosted.push_back(s); });
  m_bank.SetFaults({"61101:FUL:1", "badsig:FUL:Transfer"});
  std::string sData = sNoise(1800, 9);
  CHostVariant vData(sData);
  EXPECT_FALSE(p->bExecute_FULData("camt.054", "", &vData, "", &v));
  EXPECT_EQ(aPosted.size(), 2u);  // Initialisation, segment 1: no resumption
}

TEST_P(EbicsDataFaults, AnUnknownEndOfTheLastSegmentSaysTheOrderMayBeAccepted) {
  const struct {
    const char* pszFault;
    bool bWarned;
  } kCases[] = {
      {"badsig:FUL:Transfer", true},
      {"cut:FUL:Transfer", true},
      {"http500:FUL:Transfer", true},
      {"rc:FUL:091116:Transfer", false},  // a signed refusal: the bank did not take it
  };
  CHostVariant vData(std::string("payments")), v;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszFault);
    m_bank.SetFaults({c.pszFault});
    ClientPtr p = Client();
    EXPECT_FALSE(p->bExecute_FULData("camt.054", "", &vData, "", &v));
    EXPECT_EQ(v.sErrorMessage().find("accept\xe9 cet ordre") != std::string::npos, c.bWarned)
        << v.sErrorMessage();
  }
  // A spoilt answer to an earlier segment leaves the order unfinished: no such word.
  m_bank.SetFaults({"badsig:FUL:Transfer"});
  ClientPtr p = Client();
  p->SetSegmentSizeForTesting(1024);
  CHostVariant vTwo(sNoise(1800, 5));
  EXPECT_FALSE(p->bExecute_FULData("camt.054", "", &vTwo, "", &v));
  EXPECT_EQ(v.sErrorMessage().find("accept\xe9 cet ordre"), std::string::npos) << v.sErrorMessage();
}

// The broken answers of the fault table, under this version too.
TEST_P(EbicsDataFaults, BrokenAnswersGiveTheirError) {
  const struct {
    const char* pszFault;
    std::uint32_t dwCode;
    const char* pszText;
  } kCases[] = {
      {"http500:HAA", 0x2800001, "CEBICS::__sPost (1)"},
      {"cut:HAA", 0x46002328, "ReturnCodeOk"},
      {"badsig:HAA", 0x46002328, "(2750)"},
      {"rc:HAA:091002", 0x46002328, "code 91002"},
      {"badsig:FDL:Transfer", 0x46002328, "(2750)"},
  };
  PutBinary(sBinary(3000));  // several segments of 1024
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszFault);
    m_bank.SetFaults({c.pszFault});
    ClientPtr p = Client();
    CHostVariant v;
    bool bFdl = std::string(c.pszFault).find("FDL") != std::string::npos;
    EXPECT_FALSE(bFdl ? bDownloadBinary(*p, v) : p->bExecute_HAA(false, &v));
    EXPECT_EQ(v.dwErrorCode(), c.dwCode) << v.sErrorMessage();
    EXPECT_NE(v.sErrorMessage().find(c.pszText), std::string::npos) << v.sErrorMessage();
  }
}

// A bank that never says "last segment" is stopped at the count it announced,
// and the data stay at the bank.
TEST_P(EbicsDataFaults, ABankThatNeverEndsTheDownloadIsStopped) {
  for (std::size_t nSize : {100u, 3000u}) {
    SCOPED_TRACE(nSize);
    PutBinary(sBinary(nSize));
    m_bank.SetFaults({"nolast:FDL"});
    ClientPtr p = Client();
    std::vector<std::string> aPosted;
    p->SetPostObserverForTesting([&](const std::string& s) { aPosted.push_back(s); });
    CHostVariant v;
    EXPECT_FALSE(bDownloadBinary(*p, v));
    EXPECT_NE(v.sErrorMessage().find("annonc"), std::string::npos) << v.sErrorMessage();
    EXPECT_EQ(sReceiptCode(aPosted), "1");
    EXPECT_LE(aPosted.size(), 6u);
  }
}

// An Initialisation answer that names another phase ends the order without a receipt.
TEST_P(EbicsDataFaults, AnInitialisationAnswerInAnotherPhaseEndsTheOrder) {
  PutBinary("statement");
  m_bank.SetFaults({"phase:FDL:Transfer:Initialisation"});
  ClientPtr p = Client();
  std::vector<std::string> aPosted;
  p->SetPostObserverForTesting([&](const std::string& s) { aPosted.push_back(s); });
  CHostVariant v;
  EXPECT_FALSE(bDownloadBinary(*p, v));
  EXPECT_EQ(v.dwErrorCode(), 0x46002328u) << v.sErrorMessage();
  EXPECT_EQ(aPosted.size(), 1u);
  m_bank.SetFaults({});
  ASSERT_TRUE(bDownloadBinary(*p, v)) << v.sErrorMessage();  // still there
  EXPECT_EQ(v.sText(), "statement");
}

INSTANTIATE_TEST_SUITE_P(H003H004, EbicsDataFaults, ::testing::Values(3u, 4u),
                         [](const auto& info) { return "H00" + std::to_string(info.param); });

// Bank key files are replaced as a pair, and only by files.
TEST_P(EbicsData, BankKeyPairIsReplacedWholeOrNotAtAll) {
  ClientPtr p = Client();
  const std::string sX = m_sKeys + "SIMBANK_H00" + std::to_string(GetParam()) + "X002.der";
  const std::string sE = m_sKeys + "SIMBANK_H00" + std::to_string(GetParam()) + "E002.der";
  const std::string sOldX = sReadFile(sX), sOldE = sReadFile(sE);
  // New keys from a second bank, to be saved over the first bank's.
  CBank other;
  ClientPtr pOther = NewClient(m_host.pHostObject(), GetParam(), other.sUrl(), "PDATA", m_sUser);
  CHostVariant v;
  bool bH005 = GetParam() >= 5;
  ASSERT_TRUE(pOther->bExecute_INI(bH005, &v) && pOther->bExecute_HIA(bH005, &v) && pOther->bExecute_HPB(&v))
      << v.sErrorMessage();
  // The E002 file cannot be replaced: nothing is.
  std::filesystem::remove(sE);
  std::filesystem::create_directory(sE);
  EXPECT_FALSE(pOther->bSaveBankKeys(m_sKeys.c_str(), &v));
  EXPECT_EQ(sReadFile(sX), sOldX);
  std::filesystem::remove(sE);
  sWriteFile(sE, sOldE);
  // A link in place of a key file is replaced, its target left alone.
  std::string sVictim = sWriteFile("victim.txt", "untouched");
  std::filesystem::remove(sX);
  std::filesystem::create_symlink(sVictim, sX);
  ASSERT_TRUE(pOther->bSaveBankKeys(m_sKeys.c_str(), &v)) << v.sErrorMessage();
  EXPECT_EQ(sReadFile(sVictim), "untouched");
  EXPECT_FALSE(std::filesystem::is_symlink(sX));
  const std::string sNewX = sReadFile(sX), sNewE = sReadFile(sE);
  EXPECT_NE(sNewX, sOldX);
  // A save cut short after both new files were complete is finished by the next reader.
  sWriteFile(sX + ".new", sOldX);
  sWriteFile(sE + ".new", sOldE);
  sWriteFile(sX + ".pending", "");
  std::filesystem::rename(sX + ".new", sX);  // the first rename happened, the second did not
  ClientPtr pReader = Client();
  EXPECT_EQ(pReader->sGetKeyDigest(kEbicsKeyBankEncryption, false),
            p->sGetKeyDigest(kEbicsKeyBankEncryption, false));
  EXPECT_EQ(sReadFile(sE), sOldE);
  EXPECT_FALSE(std::filesystem::exists(sX + ".pending"));
  // Names that would leave the folder are refused.
  CHostVariant vBad;
  vBad.SetFile("../escape.der", {'x'}, true);
  pOther->SetBankEncryptionKey(&vBad);
  EXPECT_FALSE(pOther->bSaveBankKeys(m_sKeys.c_str(), &v));
  EXPECT_FALSE(std::filesystem::exists(m_sKeys + "../escape.der"));
}

// A bank that sends its keys without certificates: they are saved and read
// back as bare public keys, and the bank's answers are still verified.
TEST_P(EbicsData, BareBankKeysAreSavedAndReloaded) {
  if (GetParam() >= 5) GTEST_SKIP() << "EBICS 3.0 bank keys are certificates";
  m_bank.SetFaults({"barekeys:HPB"});
  ClientPtr p = Client();
  CHostVariant v;
  ASSERT_TRUE(p->bExecute_HPB(&v)) << v.sErrorMessage();
  EXPECT_TRUE(p->bIsPublicKeyOnly(kEbicsKeyBankAuthentication));
  EXPECT_TRUE(p->bIsPublicKeyOnly(kEbicsKeyBankEncryption));
  std::string sDir = m_sKeys + "bare/";
  std::filesystem::create_directories(sDir);
  ASSERT_TRUE(p->bSaveBankKeys(sDir.c_str(), &v)) << v.sErrorMessage();
  m_bank.SetFaults({});
  ClientPtr pReloaded = NewClient(m_host.pHostObject(), GetParam(), m_bank.sUrl(), "PDATA", m_sUser);
  pReloaded->LoadBankKeys(sDir.c_str());
  EXPECT_TRUE(pReloaded->bIsPublicKeyOnly(kEbicsKeyBankAuthentication));
  EXPECT_EQ(pReloaded->sGetKeyDigest(kEbicsKeyBankEncryption, false),
            p->sGetKeyDigest(kEbicsKeyBankEncryption, false));
  ASSERT_TRUE(pReloaded->bExecute_HAA(false, &v)) << v.sErrorMessage();
  m_bank.SetFaults({"badsig:HAA"});
  EXPECT_FALSE(pReloaded->bExecute_HAA(false, &v));
  m_bank.SetFaults({});
}

// Banks name the subscriber's E002 key by either digest form; both are ours.
TEST_P(EbicsData, EitherDigestFormOfOurEncryptionKeyIsAccepted) {
  m_bank.SetFaults({"keyform:HPB", "keyform:HAA"});
  ClientPtr p = Client();
  CHostVariant v;
  EXPECT_TRUE(p->bExecute_HPB(&v)) << v.sErrorMessage();
  EXPECT_TRUE(p->bExecute_HAA(false, &v)) << v.sErrorMessage();
  m_bank.SetFaults({});
  // The bank's letter in either form is accepted at HPB.
  ClientPtr pKnown = Client();
  for (bool bCertificateForm : {false, true}) {
    m_host.SetSetting("EBICS_BANKKEY_E002_SIMBANK",
                      pKnown->sGetKeyDigest(kEbicsKeyBankEncryption, bCertificateForm));
    EXPECT_TRUE(p->bExecute_HPB(&v)) << v.sErrorMessage();
  }
  m_host.SetSetting("EBICS_BANKKEY_E002_SIMBANK", "");
}

// Toolkit texts (UTF-8) enter the messages in the host's code page once.
TEST(EbicsErrors, ToolkitTextsAreConvertedOnce) {
  CHostVariant v;
  NEbics::SetToolkitError(v, NEbics::kMsgUnexpected,
                          "condens\xc3\xa9 de la r\xc3\xa9"
                          "f\xc3\xa9"
                          "rence",
                          "CEBICS::_bVerifXMLSigned", 2750);
  EXPECT_NE(v.sErrorMessage().find("condens\xe9 de la r\xe9"
                                   "f\xe9"
                                   "rence"),
            std::string::npos)
      << v.sErrorMessage();
  NEbics::SetToolkitError(v, NEbics::kMsgUnexpected, "already \xe9", "f", 1);  // not UTF-8: kept
  EXPECT_NE(v.sErrorMessage().find("already \xe9"), std::string::npos);
}

// Messages keep their text past a ";" (the table is generated through CMake lists).
TEST(EbicsErrors, MessagesKeepTheirSemicolons) {
  std::string s8582;
  for (std::size_t i = 0; i < NResources::g_nMessages; ++i)
    if (NResources::g_aMessages[i].nNumber == NEbics::kMsgMayBeAccepted)
      s8582 = NResources::g_aMessages[i].pszUtf8;
  EXPECT_NE(s8582.find("cet ordre ; v\xc3\xa9rifiez avec PTK ou HAC"), std::string::npos) << s8582;
}

}  // namespace
