// An HTTP answer: status identifier and received code, and the message of
// CHTTPBase.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "http/httpbase.h"

namespace NHTTP {

class CHTTPAnswer : public CHTTPBase {
 public:
  explicit CHTTPAnswer(int nContentTypeId = kMimeXml);

  void Reset() override;
  bool bParseStartLine(std::string_view sLine) override;
  bool bWriteStartLine(std::string& sOut) override;

  // Status identifier of the status table (-1 before any answer).
  int nStatusId() const { return m_nStatusId; }
  // The code as received (0 before any answer).
  int nStatusCode() const { return m_nStatusCode; }
  int nStatusClass() const;
  void SetStatus(int nStatusId);
  void SetStatusCode(int nCode);
  // The start line as received (the text of an error without body).
  const std::string& sStatusLine() const { return m_sStatusLine; }
  // The method of the request this answers: answers to HEAD have no body.
  void SetRequestMethod(std::uint32_t nMethod) { SetNoBodyExpected(nMethod == kMethodHead); }

 protected:
  // The cookies an answer carries are set by it: "Set-Cookie" lines with
  // the attributes the jar keeps (Domain, Path, Secure).
  bool bWriteCookieLines(std::string& sOut) override;

 private:
  int m_nStatusId = kStatusNone;
  int m_nStatusCode = 0;
  std::string m_sStatusLine;
};

}  // namespace NHTTP
