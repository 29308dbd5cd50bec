/*
 * Starts a shop simulator written in Python for each CShop, as a child process with an API key, a
 * key file granting a read-only key only GET and HEAD, a state folder and optionally TLS with test
 * certificates, and builds a client for its URL. SetFaults writes faults.json into the same folder
 * the simulator was given as its state. RoundTripEveryType then walks each resource type except
 * the two image types: it lists records, reads the first, asks for a blank, creates a copy,
 * modifies and deletes the copy, and checks that reading it again fails. sWithoutId and sIdOf
 * handle the CDATA-wrapped id that links these steps.
 */
#include "tests/ecommerce/shoptest.h"

#include <gtest/gtest.h>

#include <regex>

#include "ecommerce/ecommerceerrors.h"
#include "ecommerce/ecommerceresources.h"

namespace NShopTest {

using namespace NECommerce;

std::string sWithoutId(const std::string& sRecord) {
  // Only the first id is emptied, for example "<id><![CDATA[12]]></id>" becomes "<id></id>", so
  // ids nested later in the record are kept.
  return std::regex_replace(sRecord, std::regex("<id><!\\[CDATA\\[\\d+\\]\\]></id>"), "<id></id>",
                            std::regex_constants::format_first_only);
}

std::string sIdOf(const std::string& sRecord) {
  std::smatch m;
  // Returns the digits of the first CDATA id, or an empty string when the record has none.
  return std::regex_search(sRecord, m, std::regex("<id><!\\[CDATA\\[(\\d+)\\]\\]></id>")) ? m[1].str() : "";
}

CShop::CShop(bool bTls, std::vector<std::string> aExtraArgs) : m_bTls(bTls) {
  std::string sKeys = m_folder / "keys.json";
  NTestSupport::bWriteFile(sKeys, std::string("{\"") + kReadOnlyKey + "\": {\"*\": [\"GET\", \"HEAD\"]}}");
  // Port 0 lets the simulator choose a port, which sUrl reads back through nPort.
  std::vector<std::string> aArgv = {NTestSupport::PythonPath(),
                                    std::string(WS_SOURCE_DIR) + "/tools/sim/prestashop/prestashopsim.py",
                                    "--port",
                                    "0",
                                    "--key",
                                    kKey,
                                    "--keys",
                                    sKeys,
                                    "--state",
                                    m_folder.sPath(),
                                    "--stall-seconds",
                                    "3"};
  if (bTls) {
    std::string sError;
    // If the certificates cannot be made, a non-fatal failure is recorded and the constructor
    // returns without starting the simulator.
    if (!NTestSupport::bMakeTestCertificates(m_folder.sPath(), sError)) {
      ADD_FAILURE() << sError;
      return;
    }
    m_sCaFile = m_folder / "ca.pem";
    aArgv.insert(aArgv.end(), {"--tls-cert", m_folder / "server.pem", "--tls-key", m_folder / "server.key"});
  }
  aArgv.insert(aArgv.end(), aExtraArgs.begin(), aExtraArgs.end());
  if (!m_server.bStart(aArgv)) ADD_FAILURE() << "the shop simulator did not start";
}

std::string CShop::sUrl() const {
  return std::string(m_bTls ? "https://localhost:" : "http://127.0.0.1:") + std::to_string(m_server.nPort());
}

void CShop::SetFaults(const std::vector<std::string>& aFaults) {
  std::string s = "[";
  // Each fault is written between quotes as it stands, so {"a", "b"} becomes ["a","b"] and an
  // empty list gives [].
  for (std::size_t i = 0; i < aFaults.size(); ++i) s += (i ? ",\"" : "\"") + aFaults[i] + "\"";
  NTestSupport::bWriteFile(m_folder / "faults.json", s + "]");
}

ClientPtr MakeClient(NTestSupport::CScopedHost& host, const std::string& sUrl, const std::string& sKey) {
  auto* p = new NECommerce::CClientPrestashop(host.pHostObject());
  // The reference is taken before the pointer is handed to ClientPtr.
  p->nAddRef();
  p->SetURL(sUrl.c_str());
  p->SetSetting(kECSettingApiKey, sKey.c_str());
  return ClientPtr(p);
}

std::string sWrapped(const std::string& sRecord) {
  return "<prestashop xmlns:xlink=\"http://www.w3.org/1999/xlink\">" + sRecord + "</prestashop>";
}

void RoundTripEveryType(IClientWebSrvECommerce& client) {
  // Type numbers run from 1 to kResourceTypeCount inclusive, skipping the product and category
  // image types.
  for (std::uint32_t nType = 1; nType <= kResourceTypeCount; ++nType) {
    if (nType == kECTypeProductImages || nType == kECTypeCategoryImages) continue;
    const SResourceType& type = *pResourceType(nType);
    SCOPED_TRACE(type.svPath);
    CHostVariant vList, vRecord, vBlank, vCreated, vModified, vDeleted, v;
    TECommerceParams params;
    ASSERT_TRUE(client.bRechercheXXX(&vList, nType, {}, params)) << sUtf8(client.pGetLastError().sMessage);
    ASSERT_TRUE(vList.bIsList());
    ASSERT_FALSE(vList.aList().empty());

    // The first id in the list selects the record that is read and copied.
    params[kECParamItemId] = vList.aList()[0];
    ASSERT_TRUE(client.bLitXXX(&vRecord, nType, params)) << sUtf8(client.pGetLastError().sMessage);
    std::string sRecord = vRecord.sText();
    // The record must begin with the type's singular element, for example a product with its
    // singular tag at offset 0.
    ASSERT_EQ(sRecord.rfind("<" + std::string(type.svSingular) + ">", 0), 0u) << sRecord;

    TECommerceParams none;
    ASSERT_TRUE(client.bInitCreateXXX(&vBlank, nType, none)) << sUtf8(client.pGetLastError().sMessage);
    EXPECT_NE(vBlank.sText().find("<prestashop"), std::string::npos);

    // A copy of the record, read-only fields and all: the connector drops them.
    TECommerceParams create{{kECParamBody, CHostVariant(sWrapped(sWithoutId(sRecord)))}};
    ASSERT_TRUE(client.bCreerXXX(&vCreated, nType, create)) << sUtf8(client.pGetLastError().sMessage);
    std::string sNewId = sIdOf(vCreated.sText());
    ASSERT_FALSE(sNewId.empty()) << vCreated.sText();
    // The new id must differ from the source record's, so the create made a new record and did not
    // overwrite the source.
    EXPECT_NE(sNewId, vList.aList()[0].sText());

    TECommerceParams modify{{kECParamItemId, CHostVariant(sNewId)},
                            {kECParamBody, CHostVariant(sWrapped(vCreated.sText()))}};
    ASSERT_TRUE(client.bModifierXXX(&vModified, nType, modify)) << sUtf8(client.pGetLastError().sMessage);
    EXPECT_EQ(sIdOf(vModified.sText()), sNewId);

    TECommerceParams remove{{kECParamItemId, CHostVariant(sNewId)}};
    ASSERT_TRUE(client.bSupprimerXXX(&vDeleted, nType, remove)) << sUtf8(client.pGetLastError().sMessage);
    EXPECT_EQ(vDeleted.nTag(), HV_BOOL);
    EXPECT_TRUE(vDeleted.bGetBool());
    // After deletion, reading the same id must fail with kErrAnswerXml and a message that names
    // the missing id.
    EXPECT_FALSE(client.bLitXXX(&v, nType, remove));
    EXPECT_EQ(client.pGetLastError().dwCode, kErrAnswerXml);
    EXPECT_NE(sUtf8(client.pGetLastError().sMessage).find("Id(s) not exists: " + sNewId), std::string::npos)
        << sUtf8(client.pGetLastError().sMessage);
  }
}

}  // namespace NShopTest
