// The generic web service client handed to the host by the factory (kind 35):
// any REST service (and SOAP, by the SOAP class) over the module's own HTTP
// stack. The host sets server, credentials, header formulas, body and
// parameters, runs one exchange with a bExecute operation, then reads the
// answer or the last error.
//
// Texts are in the host's ANSI code page; a null C string counts as empty.
// Buffers are host variants. A client is used by one thread at a time and
// its reference count is not atomic.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "webservice/hostvariant.h"
#include "webservice/oauthparameters.h"

// Credentials schemes of SetAuthentication.
inline constexpr std::uint32_t kWSAuthNone = 0;
inline constexpr std::uint32_t kWSAuthBasic = 1;
inline constexpr std::uint32_t kWSAuthDigest = 2;
inline constexpr std::uint32_t kWSAuthBearer = 4;
inline constexpr std::uint32_t kWSAuthOAuth = 5;

// Flags of a parameter: the low four bits ask for the value to be
// URL-encoded, the high four bits for the name.
inline constexpr std::uint8_t kWSEncodeValue = 0x0F;
inline constexpr std::uint8_t kWSEncodeName = 0xF0;
inline constexpr std::uint8_t kWSEncodeBoth = 0xFF;

// A request header whose value a host formula computes at send time.
struct SWSHeaderFormula {
  std::string sName;
  std::string sFormula;
};
using TWSHeaderFormulas = std::vector<SWSHeaderFormula>;

// One parameter as the exchange sends it (query, form field or form-data part).
struct SWSParameter {
  std::string sName;
  CHostVariant vValue;
  std::uint8_t nFlags = kWSEncodeBoth;
  // The Content-Type of a file's form-data part (empty: from its extension).
  std::string sContentType;
};
using TWSParameters = std::vector<SWSParameter>;

struct SWSParamValue {
  CHostVariant vValue;
  std::uint8_t nFlags = kWSEncodeBoth;
};
// Maps are ordered by name, byte for byte: parameters given this way are sent
// in ascending name order.
using TWSParamMap = std::map<std::string, SWSParamValue>;
using TWSValueMap = std::map<std::string, CHostVariant>;

// Virtual operations in slot order.
class IClientWebService {
 public:
  virtual std::uint32_t nAddRef() = 0;   // 0
  virtual std::uint32_t nRelease() = 0;  // 1: destroys the object at 0
  // 2: the request's content type text (empty: derived from the body).
  virtual void SetContentType(const CHostVariant* pContentType) = 0;
  // 3: REST: the method (2 GET, 4 POST, 8 PUT, 16 HEAD, 32 DELETE, 64 TRACE,
  // 256 PATCH, 512 CONNECT, 1024 OPTIONS); 1 is ignored. SOAP: nothing.
  virtual void SetMethod(std::int32_t nMethod) = 0;
  // 4: (re)reads the time-out (minutes) and socket-trace log settings.
  virtual void InitParam(const char* pszTimeoutKey, const char* pszLogKey, const char* pszLogName,
                         const char* pszLogExtension) = 0;
  virtual std::uint32_t nGetVersion() = 0;         // 5: 3
  virtual const char* pszGetLastError() = 0;       // 6: "" when none
  virtual std::uint32_t dwGetLastError() = 0;      // 7
  virtual const char* pszGetHost() = 0;            // 8
  virtual const char* pszGetUser() = 0;            // 9
  virtual const char* pszGetPassword() = 0;        // 10
  virtual const char* pszGetToken() = 0;           // 11
  virtual const char* pszGetNamespace() = 0;       // 12: SOAP: the namespace; REST: null
  virtual void SetNamespace(const char* psz) = 0;  // 13: SOAP only
  virtual void SetToken(const char* psz) = 0;      // 14: bearer token
  virtual bool bHasToken() = 0;                    // 15
  // 16: one formula per position; only the shorter length counts.
  virtual void AddHeaderFormulas(const std::vector<std::string>& aNames,
                                 const std::vector<std::string>& aFormulas) = 0;
  virtual void SetHeaderFormulas(const TWSHeaderFormulas& aFormulas) = 0;                 // 17: replaces them
  virtual void SetTimestampFormula(const char* psz) = 0;                                  // 18
  virtual void SetBody(const CHostVariant* pBody, const CHostVariant* pContentType) = 0;  // 19
  // 20: extra request header lines ("Name: value", CR LF separated);
  // "Set-Cookie" lines go to the request's cookies.
  virtual void SetHeaderText(const CHostVariant* pText) = 0;
  // 21: the answer's main content: for multipart/related the part named by
  // "start", for another multipart type an empty value, else the raw body.
  virtual const CHostVariant* pGetAnswerContent() = 0;
  virtual CHostVariant* GetAnswerContent(CHostVariant* pOut) = 0;  // 22: a copy; returns pOut
  virtual bool bGetAnswerContentType(int* pnContentType) = 0;      // 23: false without Content-Type
  // 24: the named parameter of an answer header; false when the header is absent.
  virtual bool bGetAnswerHeaderParameter(int nHeaderId, const char* pszName, CHostVariant* pOut) = 0;
  virtual CHostVariant GetAnswerHeaderValue(int nHeaderId, int nIndex) = 0;                    // 25
  virtual CHostVariant GetAnswerHeaderParameterValue(int nHeaderId, const char* pszName) = 0;  // 26
  virtual CHostVariant GetAnswerCookies() = 0;  // 27: "name=value; name2=value2"
  virtual void EnablePreliminaryRequest() = 0;  // 28: each request is sent once first for cookies
  // 29: "host", "host:port" or "[v6]:port"; port 0 gives 443 or 80. Always true.
  virtual bool bSetServer(const char* pszAddress, std::uint32_t nDefaultPort, bool bSecure) = 0;
  // 30: sets the scheme; a non-empty user is the token for Bearer, else the
  // user name (with the password).
  virtual void SetAuthentication(const char* pszUser, const char* pszPassword, std::uint32_t nScheme) = 0;
  virtual void SetOAuth1Keys(const char* pszConsumerKey, const char* pszConsumerSecret) = 0;  // 31
  // 32: scheme 5 only: copies the block and takes the options over by
  // exchange with *pOptions.
  virtual void SetOAuthParameters(const SOAuthParameters& params, TOAuthOptions* pOptions) = 0;
  // 33: scheme 5 only: copies the block and the options.
  virtual void SetOAuthParameters(const SOAuthParameters& params, const TOAuthOptions& options) = 0;
  virtual int nGetHttpStatus() = 0;                       // 34: 0 before any answer
  virtual CHostVariant GetAnswerText(bool bAsLines) = 0;  // 35: the message text, or its CR LF lines
  virtual int nGetStatusId() = 0;                         // 36: -1 before any answer
  virtual void ResetAnswer() = 0;                         // 37
  // 38 to 43: one exchange with the path and sub-path (either may be empty,
  // not both). False on failure, with the reason in the last error.
  virtual bool bExecute(const char* pszPath, const char* pszSubPath, const TWSParameters& aParams) = 0;  // 38
  virtual bool bExecute(const char* pszPath, const char* pszSubPath, const TWSParamMap& mParams) = 0;    // 39
  virtual bool bExecute(const char* pszPath, const char* pszSubPath, const TWSValueMap& mParams) = 0;    // 40
  // 41: "name=value;name2=value2" (see ParseParameters).
  virtual bool bExecute(const char* pszPath, const char* pszSubPath, const char* pszParams) = 0;
  // 42: two lists of equal length, else false at once.
  virtual bool bExecute(const char* pszPath, const char* pszSubPath, const std::vector<std::string>& aNames,
                        const std::vector<CHostVariant>& aValues) = 0;
  // 43: "name=value" lines.
  virtual bool bExecute(const char* pszPath, const char* pszSubPath,
                        const std::vector<std::string>& aLines) = 0;
  // 44: the parts of a multipart/related answer other than the root, by Content-ID.
  virtual TWSValueMap GetAnswerAttachments() = 0;
  virtual const CHostVariant* pGetAnswerBody() = 0;             // 45: the raw body bytes
  virtual CHostVariant* GetAnswerBody(CHostVariant* pOut) = 0;  // 46: a copy; returns pOut
  virtual bool bAuthorizeServer(const char* pszServer) = 0;     // 47: OAuth 2 authorization of a server
  virtual ~IClientWebService() = default;                       // 48
  virtual void vSlot49() = 0;                                   // 49: reserved
  // 50: "name=value" fields separated by ";", trimmed and URL-decoded.
  virtual void ParseParameters(const char* pszText, TWSParameters* pOut) = 0;
  virtual void vSlot51() = 0;  // 51: reserved
};
