// Digest access authentication (RFC 7616) with MD5 and MD5-sess. A server
// challenges with
//   WWW-Authenticate: Digest realm="api", qop="auth", nonce="7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v",
//   opaque="FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS", algorithm=MD5
// and the client answers for one request with
//   Authorization: Digest username="alice", realm="api", nonce="...", algorithm=MD5, opaque="...",
//     uri="/items?page=2", response="<32 hex digits>", qop=auth, cnonce="<16 hex digits>", nc=00000001
#include "auth/authentification.h"
#include "auth/authfactory.h"
#include "crypto/random.h"
#include "foundation/hash.h"
#include "http/httpanswer.h"
#include "http/httprequest.h"
#include "http/httptables.h"

namespace NWWW {

namespace {

// Token identifiers of the WWW-Authenticate vocabulary.
constexpr int kTokAuth = 34;
constexpr int kTokMD5 = 35;
constexpr int kTokMD5Sess = 36;

std::string g_sTestCnonce;

std::string Md5Hex(const std::string& s) { return CHashGen::DigestHex(CHashGen::kHashMD5, s); }

struct SChallenge {
  std::string sRealm, sNonce, sOpaque;
  bool bOpaque = false;
  int nAlgorithm = kTokMD5;
  int nQop = 0;
};

SChallenge ReadChallenge(const NHTTP::SHeaderValue& v) {
  SChallenge c;
  if (const NHTTP::SHeaderParam* p = v.pParam("realm")) c.sRealm = p->sValue;
  if (const NHTTP::SHeaderParam* p = v.pParam("nonce")) c.sNonce = p->sValue;
  if (const NHTTP::SHeaderParam* p = v.pParam("opaque")) {
    c.sOpaque = p->sValue;
    c.bOpaque = true;
  }
  if (const NHTTP::SHeaderParam* p = v.pParam("algorithm"))
    c.nAlgorithm = NHTTP::nHeaderToken(NHTTP::kHdrWWWAuthenticate, NHTTP::svTrim(p->sValue));
  if (const NHTTP::SHeaderParam* p = v.pParam("qop")) {
    std::string_view s = p->sValue;
    while (!s.empty()) {
      std::size_t nComma = s.find(',');
      std::string_view sItem = NHTTP::svTrim(s.substr(0, nComma));
      c.nQop = std::max(c.nQop, NHTTP::nHeaderToken(NHTTP::kHdrWWWAuthenticate, sItem));
      s = nComma == std::string_view::npos ? std::string_view() : s.substr(nComma + 1);
    }
  }
  return c;
}

// RFC 7616 asks for an unpredictable client nonce: a fresh one per header
// also keeps two requests within the same second from repeating
// (nonce, nc, cnonce), which servers refuse as a replay.
std::string NewCnonce() {
  if (!g_sTestCnonce.empty()) return g_sTestCnonce;
  std::string sBytes;
  if (!NCrypto::bRandomBytes(8, sBytes)) return {};
  return CHashGen::HexLower(reinterpret_cast<const std::uint8_t*>(sBytes.data()), sBytes.size());
}

}  // namespace

void CAuthentificationDigest::SetClientNonceForTesting(std::string sCnonce) {
  g_sTestCnonce = std::move(sCnonce);
}

CAuthentificationDigest::CAuthentificationDigest(const char* pszUser, const char* pszPassword)
    : CAuthentification(kAuthDigest, pszUser, pszPassword) {}

bool CAuthentificationDigest::bAddAuthorization(NHTTP::CHTTPRequest& request,
                                                const NHTTP::CHTTPAnswer* pAnswer) {
  m_sMethod = request.sMethod();
  // The whole request-target as the request line carries it: servers compare
  // the two and refuse a path without its query.
  m_sUri = request.sTarget();
  if (!pAnswer) return true;
  int nOut = NHTTP::kHdrAuthorization;
  const NHTTP::CHTTPHeader* pChallenges = pAnswer->pGetHeader(NHTTP::kHdrWWWAuthenticate);
  if (!pChallenges) {
    pChallenges = pAnswer->pGetHeader(NHTTP::kHdrProxyAuthenticate);
    nOut = NHTTP::kHdrProxyAuthorization;
  }
  if (!pChallenges) return true;
  const NHTTP::SHeaderValue* pDigest = nullptr;
  for (const NHTTP::SHeaderValue& v : pChallenges->aValues())
    if (bIsUsableDigest(v)) {
      pDigest = &v;
      break;
    }
  if (!pDigest) return true;
  SChallenge c = ReadChallenge(*pDigest);
  if (!bCheckHeaderText(m_sUser, "utilisateur") || !bCheckHeaderText(c.sRealm, "realm") ||
      !bCheckHeaderText(c.sNonce, "nonce") || !bCheckHeaderText(c.sOpaque, "opaque"))
    return false;
  const std::string sCnonce = NewCnonce();
  if (sCnonce.empty()) return Fail(kErrAuthUnavailable, "générateur aléatoire indisponible");
  const std::string sNc = "00000001";  // the header is built fresh for each request
  std::string sA1;
  if (c.nAlgorithm == kTokMD5 || c.nAlgorithm == kTokMD5Sess)
    sA1 = m_sUser + ":" + c.sRealm + ":" + m_sPassword;
  if (c.nAlgorithm == kTokMD5Sess) sA1 = Md5Hex(sA1) + ":" + c.sNonce + ":" + sCnonce;
  const std::string sHA1 = Md5Hex(sA1);
  const std::string sHA2 = Md5Hex(m_sMethod + ":" + m_sUri);
  const bool bAuth = c.nQop == kTokAuth;
  const std::string sResponse =
      bAuth ? Md5Hex(sHA1 + ":" + c.sNonce + ":" + sNc + ":" + sCnonce + ":auth:" + sHA2)
            : Md5Hex(sHA1 + ":" + c.sNonce + ":" + sHA2);
  request.RemoveHeader(nOut);
  request.SetHeader(nOut, "Digest");
  NHTTP::CHTTPHeader& h = *request.pGetHeader(nOut);
  h.SetParam("username", m_sUser);
  h.SetParam("realm", c.sRealm);
  h.SetParam("nonce", c.sNonce);
  h.SetParam("algorithm", std::string(NHTTP::sHeaderTokenText(NHTTP::kHdrWWWAuthenticate, c.nAlgorithm)));
  if (c.bOpaque) h.SetParam("opaque", c.sOpaque);
  h.SetParam("uri", m_sUri);
  h.SetParam("response", sResponse);
  if (bAuth) {
    h.SetParam("qop", "auth");
    h.SetParam("cnonce", sCnonce);
    h.SetParam("nc", sNc);
  }
  return true;
}

bool bIsUsableDigest(const NHTTP::SHeaderValue& v) {
  std::string_view sScheme = v.sText;
  sScheme = sScheme.substr(0, sScheme.find(' '));
  if (nAuthSchemeId(sScheme) != kAuthDigest) return false;
  SChallenge c = ReadChallenge(v);
  bool bAlgorithm = c.nAlgorithm == kTokMD5 || c.nAlgorithm == kTokMD5Sess;
  bool bQop = v.pParam("qop") == nullptr || c.nQop == kTokAuth;
  return bAlgorithm && bQop;
}

}  // namespace NWWW
