/*
 * Maps scheme names to identifiers and back, and gives the credentials base class its defaults and
 * error helpers. One four-row table serves both lookups. The base class adds no header and reports
 * every received header as differing, so only subclasses change either outcome. Fail records a
 * code and text and returns false, so a caller can return its result directly.
 */
#include "auth/authentification.h"

#include "hostbridge/hostbridge.h"

namespace NWWW {

namespace {

struct SSchemeRow {
  std::string_view sName;
  std::uint32_t nId;
};
constexpr SSchemeRow kSchemes[] = {
    {"Basic", kAuthBasic}, {"Digest", kAuthDigest}, {"Bearer", kAuthBearer}, {"OAuth", kAuthOAuth}};

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    // Only A to Z are folded, so "digest" and "DIGEST" both give 2; bytes outside ASCII must match
    // exactly, and an unknown name gives 0.
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

std::uint32_t nAuthSchemeId(std::string_view sName) {
  for (const SSchemeRow& row : kSchemes)
    if (EqualsNoCase(row.sName, sName)) return row.nId;
  return kAuthNone;
}

std::string_view sAuthSchemeName(std::uint32_t nScheme) {
  for (const SSchemeRow& row : kSchemes)
    if (row.nId == nScheme) return row.sName;
  return {};
}

CAuthentification::CAuthentification(std::uint32_t nScheme, const char* pszUser, const char* pszPassword)
    : m_nScheme(nScheme), m_sUser(pszUser ? pszUser : ""), m_sPassword(pszPassword ? pszPassword : "") {}

CAuthentification::~CAuthentification() = default;

const char* CAuthentification::pszGetToken() const { return nullptr; }

int CAuthentification::nGetOAuthVersion() const { return 0; }

bool CAuthentification::bAddAuthorization(NHTTP::CHTTPRequest& /*request*/,
                                          const NHTTP::CHTTPAnswer* /*pAnswer*/) {
  return true;
}

std::uint32_t CAuthentification::dwCheckAuthorization(const NHTTP::CHTTPHeader& /*header*/) const {
  return kCheckDiffers;
}

bool CAuthentification::Fail(std::uint32_t dwCode, std::string sText) {
  m_error.dwCode = dwCode;
  m_error.sText = std::move(sText);
  return false;
}

// A CR or LF would end the header line early and let the rest of the text
// become a header (or a request) of its own.
bool CAuthentification::bCheckHeaderText(std::string_view sText, const char* pszWhat) {
  // The explicit length of 3 puts the NUL into the search set; a plain literal would end the set
  // at that byte.
  if (sText.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos) return true;
  return Fail(kErrAuthHeaderText, NHostBridge::sMessageText(kMsgAuthHeaderText, pszWhat));
}

}  // namespace NWWW
