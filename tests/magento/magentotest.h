// Shared pieces of the Magento tests: the Magento SOAP simulator on
// 127.0.0.1 with its call journal and one-shot faults, and connectors made
// for it.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "ecommerce/magentoclient.h"
#include "foundation/codepage.h"
#include "tests/support/childprocess.h"
#include "tests/support/scopedhost.h"
#include "tests/support/tlspeers.h"

namespace NMagentoTest {

inline constexpr const char* kUser = "erp";
inline constexpr const char* kKey = "MAGKEY-0123456789abcdef";

class CMagento {
 public:
  explicit CMagento(std::vector<std::string> aExtraArgs = {});
  bool bRunning() const { return m_server.nPort() != 0; }
  std::string sUrl() const { return "http://127.0.0.1:" + std::to_string(m_server.nPort()); }
  // One-shot faults taken by the next requests in order ("html", "text",
  // "truncate", "close", "expire", "nofault", "stall").
  void SetFaults(const std::vector<std::string>& aFaults);
  // The calls received since the last ClearCalls, as "name" or, with
  // svArgument, "name:value of that argument".
  std::vector<std::string> aCalls(const std::string& sArgument = "") const;
  // The journal lines as written (JSON, one call each).
  std::string sJournal() const;
  void ClearCalls();

 private:
  NTestSupport::CTempFolder m_folder;
  NTestSupport::CChildServer m_server;
};

struct SRelease {
  void operator()(NECommerce::CClientMagento* p) const { p->nRelease(); }
};
using ClientPtr = std::unique_ptr<NECommerce::CClientMagento, SRelease>;

// A connector for the shop with user and key set (one reference).
ClientPtr MakeClient(NTestSupport::CScopedHost& host, const std::string& sUrl,
                     const std::string& sKey = kKey);

// Module texts are in the host code page, these sources in UTF-8.
inline std::string sUtf8(const std::string& s) { return NText::AnsiToUtf8(s); }

}  // namespace NMagentoTest
