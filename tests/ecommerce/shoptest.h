// Shared pieces of the e-commerce tests: the PrestaShop simulator on
// 127.0.0.1 (http or https) and connectors made for it.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "ecommerce/prestashopclient.h"
#include "foundation/codepage.h"
#include "tests/support/childprocess.h"
#include "tests/support/scopedhost.h"
#include "tests/support/tlspeers.h"

namespace NShopTest {

inline constexpr const char* kKey = "SIMKEY0123456789ABCDEFGHIJKLMNOP";
inline constexpr const char* kReadOnlyKey = "READONLY456789ABCDEFGHIJKLMNOPQR";

// The simulator with its own state folder; with bTls it speaks https with a
// certificate of the test CA (sCaFile()).
class CShop {
 public:
  explicit CShop(bool bTls = false, std::vector<std::string> aExtraArgs = {});
  bool bRunning() const { return m_server.nPort() != 0; }
  std::string sUrl() const;
  const std::string& sCaFile() const { return m_sCaFile; }
  const std::string& sFolder() const { return m_folder.sPath(); }
  // One-shot faults, taken by the next requests in order ("html", "status500",
  // "truncate", "close", "text", "bigimage").
  void SetFaults(const std::vector<std::string>& aFaults);

 private:
  NTestSupport::CTempFolder m_folder;
  NTestSupport::CChildServer m_server;
  std::string m_sCaFile;
  bool m_bTls;
};

struct SRelease {
  void operator()(NECommerce::CClientPrestashop* p) const { p->nRelease(); }
};
using ClientPtr = std::unique_ptr<NECommerce::CClientPrestashop, SRelease>;

// A connector for the shop with the key set (one reference). Settings of
// the host are read when it is made.
ClientPtr MakeClient(NTestSupport::CScopedHost& host, const std::string& sUrl,
                     const std::string& sKey = kKey);

// Module texts are in the host code page, these sources in UTF-8.
inline std::string sUtf8(const std::string& s) { return NText::AnsiToUtf8(s); }

// A record as read, put back into the shop's root element.
std::string sWrapped(const std::string& sRecord);

// A record's own identifier, and the record with it emptied (for a copy).
std::string sIdOf(const std::string& sRecord);
std::string sWithoutId(const std::string& sRecord);

// Every resource type but the images through search, read, blank, create
// (a copy of a record as read), modify, delete and a read that must fail.
void RoundTripEveryType(IClientWebSrvECommerce& client);

}  // namespace NShopTest
