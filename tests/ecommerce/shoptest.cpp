#include "tests/ecommerce/shoptest.h"

#include <gtest/gtest.h>

namespace NShopTest {

CShop::CShop(bool bTls, std::vector<std::string> aExtraArgs) : m_bTls(bTls) {
  std::string sKeys = m_folder / "keys.json";
  NTestSupport::bWriteFile(sKeys, std::string("{\"") + kReadOnlyKey + "\": {\"*\": [\"GET\", \"HEAD\"]}}");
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
  for (std::size_t i = 0; i < aFaults.size(); ++i) s += (i ? ",\"" : "\"") + aFaults[i] + "\"";
  NTestSupport::bWriteFile(m_folder / "faults.json", s + "]");
}

ClientPtr MakeClient(NTestSupport::CScopedHost& host, const std::string& sUrl, const std::string& sKey) {
  auto* p = new NECommerce::CClientPrestashop(host.pHostObject());
  p->nAddRef();
  p->SetURL(sUrl.c_str());
  p->SetSetting(kECSettingApiKey, sKey.c_str());
  return ClientPtr(p);
}

std::string sWrapped(const std::string& sRecord) {
  return "<prestashop xmlns:xlink=\"http://www.w3.org/1999/xlink\">" + sRecord + "</prestashop>";
}

}  // namespace NShopTest
