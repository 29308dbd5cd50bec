// An HTTP request: method, target (host, port, TLS, path, query parameters)
// and the message of CHTTPBase.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "http/httpbase.h"

namespace NHTTP {

struct SQueryParam {
  std::string sName;
  std::string sValue;
  std::uint8_t nFlags = 0xFF;  // low four bits: encode the value; high four: the name
  // The pair as a target or form body gave it, written back as it came: a
  // signature made over the caller's escapes ("%C3%A9", "+") stays valid.
  std::string sAsGiven;
  bool bHasAsGiven = false;
  // Read from a form body: written in the body, never in the target.
  bool bFromBody = false;
};

class CHTTPRequest : public CHTTPBase {
 public:
  explicit CHTTPRequest(int nContentTypeId = kMimeTextPlain, std::uint32_t nMethod = kMethodNotSet,
                        std::string_view sPath = {});

  void Reset() override;
  std::uint32_t nAfterParse() override;
  bool bParseStartLine(std::string_view sLine) override;
  bool bWriteStartLine(std::string& sOut) override;

  void SetMethod(std::uint32_t nMethod);
  void SetMethod(std::string_view sText);
  std::uint32_t nMethod() const { return m_nMethod; }
  const std::string& sMethod() const { return m_sMethod; }

  // An absolute "http://" or "https://" URL sets host, port, TLS flag, path
  // and query (user information is taken out into psUser and psPassword);
  // anything else is a path with an optional query. False, with the error
  // record filled, for an unusable URL or query.
  bool bSetTarget(std::string_view sUrlOrPath, std::string* psUser = nullptr,
                  std::string* psPassword = nullptr);
  void SetPath(std::string sPath) { m_sPath = std::move(sPath); }
  void SetServer(std::string sHost, std::uint32_t nPort, bool bTls);
  const std::string& sPath() const { return m_sPath; }
  const std::string& sHost() const { return m_sHost; }
  std::uint32_t nPort() const { return m_nPort; }
  bool bTls() const { return m_bTls; }

  void AddQueryParameter(std::string sName, std::string sValue, std::uint8_t nFlags = 0xFF);
  void ClearQuery() { m_aQuery.clear(); }
  const std::vector<SQueryParam>& aQuery() const { return m_aQuery; }
  // The value of the first parameter of that name (exact case); null when none.
  const std::string* pQueryValue(std::string_view sName) const;
  // The parameters of the target as written: name=value pairs joined by "&",
  // encoded as their flags say, or as the URL gave them (form fields that go
  // in the body are not among them).
  std::string sQueryText() const;
  // The request target as written: the path, then "?" and the query when
  // there is one; bytes that may not appear there are percent-encoded.
  std::string sTarget() const;
  // scheme://host[:port] followed by the target.
  std::string sUrl() const;

  // Takes the cookies of an answer received for this request (before a
  // redirect moves the request elsewhere): they stay with this host.
  void CopyCookiesFrom(const CCookieJar& received);

 protected:
  std::string sCookieHeader() const override;
  void PrepareBody(std::string& sBody) override;
  std::string sHostLine() const override;
  void BeforeWrite() override;
  bool bAnnouncesEmptyBody() const override;

 private:
  bool ParseQuery(std::string_view sText, bool bFromBody = false);
  // The pairs of the target (bBody false) or of the form body.
  std::string sPairsText(bool bBody) const;
  bool bFormBody() const;

  std::string m_sMethod;
  std::uint32_t m_nMethod = kMethodNotSet;
  bool m_bTls = false;
  std::string m_sHost;
  std::uint32_t m_nPort = 80;
  std::string m_sPath;
  std::vector<SQueryParam> m_aQuery;
  std::string m_sSeparator = "?";
};

// Percent-encodes the bytes RFC 3986 does not allow in a path (bQuery false)
// or a query (bQuery true); "%XX" sequences already there are kept.
std::string sEncodeTargetBytes(std::string_view s, bool bQuery);

}  // namespace NHTTP
