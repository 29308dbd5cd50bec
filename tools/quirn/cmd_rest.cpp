// quirn rest [options] METHOD URL: one request through the module's web
// service client (kind 35), in the manner of curl. The body goes to standard
// output (or -o FILE, written whole or not at all), the module's message to
// standard error; exit 0 success, 1 failure, 2 usage.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/codepage.h"
#include "quirn/commands.h"
#include "quirn/quirnhost.h"
#include "quirn/released.h"
#include "quirn/restoptions.h"
#include "webservice/clientwebservice.h"
#include "webservice/module.h"

namespace {

using NQuirnRest::SRestOptions;

const char* kUsage = "rest [options] METHOD URL  one HTTP request (curl-like options; quirn rest --help)";

int Usage(const std::string& sWhy) {
  std::fprintf(stderr, "quirn rest: %s\nusage: quirn rest [options] METHOD URL (quirn rest --help)\n",
               sWhy.c_str());
  return kExitUsage;
}

int Fail(const std::string& sWhy) {
  std::fprintf(stderr, "quirn rest: %s\n", sWhy.c_str());
  return kExitFailure;
}

using PClient = NQuirn::PReleased<IClientWebService>;

// A secret read from a file that only its owner may read.
bool bReadSecretFile(const std::string& sPath, std::string& sOut, std::string& sError) {
  // O_NOFOLLOW refuses a symbolic link as the final path component. fstat on the open descriptor
  // checks the mode of the very file that is then read.
  int fd = ::open(sPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    if (fd >= 0) ::close(fd);
    return sError = "cannot read " + sPath, false;
  }
  // Any group or other permission bit refuses the file: 0640 fails, while 0600 and 0400 pass.
  if (st.st_mode & 077) {
    ::close(fd);
    return sError = sPath + " must be readable by its owner only (chmod 600)", false;
  }
  char buf[4096];
  ssize_t n;
  sOut.clear();
  while ((n = ::read(fd, buf, sizeof buf)) > 0) sOut.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  while (!sOut.empty() && (sOut.back() == '\n' || sOut.back() == '\r')) sOut.pop_back();
  return true;
}

// Writes beside the target, then renames: a failure never leaves half a file.
bool bWriteOutput(const std::string& sPath, const std::string& sHead, const std::vector<std::uint8_t>& abBody,
                  std::string& sError) {
  // An empty path or "-" means standard output. fflush reports write errors that the buffered
  // fwrite calls may not have shown.
  if (sPath.empty() || sPath == "-") {
    std::fwrite(sHead.data(), 1, sHead.size(), stdout);
    std::fwrite(abBody.data(), 1, abBody.size(), stdout);
    return std::fflush(stdout) == 0 || (sError = "cannot write standard output", false);
  }
  // The temporary file is PATH.part in the same directory, so rename swaps in the finished file in
  // one step. A .part file left from earlier is truncated.
  std::string sTemp = sPath + ".part";
  int fd = ::open(sTemp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return sError = "cannot write " + sPath, false;
  bool bOk = true;
  for (auto [p, n] :
       {std::pair<const char*, std::size_t>(sHead.data(), sHead.size()),
        std::pair<const char*, std::size_t>(reinterpret_cast<const char*>(abBody.data()), abBody.size())}) {
    // A failed or zero-byte write clears bOk, which stops both the head and the body.
    while (bOk && n > 0) {
      ssize_t k = ::write(fd, p, n);
      bOk = k > 0;
      if (bOk) p += k, n -= static_cast<std::size_t>(k);
    }
  }
  // fsync runs before the rename so the renamed file's data has reached disk. close is written
  // first in the next expression so it runs even when bOk is already false.
  bOk = bOk && ::fsync(fd) == 0;
  bOk = ::close(fd) == 0 && bOk;
  if (bOk && ::rename(sTemp.c_str(), sPath.c_str()) == 0) return true;
  ::unlink(sTemp.c_str());
  return sError = "cannot write " + sPath, false;
}

// The settings the client reads when it is made.
bool bApplySettings(const SRestOptions& o, std::string& sError) {
  // RunRest calls this before pCreateObject, so the settings are in place when the client is made.
  // The password file must pass bReadSecretFile's owner-only check.
  if (!NQuirn::bApplyTransportSettings(o, sError)) return false;
  NHost::CHostSettings& settings = NQuirn::Host().Settings();
  if (!o.sCertFile.empty()) settings.Set("WEBSERVICE_CLIENTCERT", o.sCertFile);
  if (!o.sCertPasswordFile.empty()) {
    std::string sPassword;
    if (!bReadSecretFile(o.sCertPasswordFile, sPassword, sError)) return false;
    settings.Set("WEBSERVICE_CLIENTCERT_PASSWORD", sPassword);
  }
  return true;
}

// Text from the command line (UTF-8) as the module takes it: ANSI text when
// nothing is lost on the way, else the bytes themselves with the type the
// text implies.
CHostVariant BodyFromText(const std::string& sText, std::string& sContentType) {
  std::string sAnsi = NText::Utf8ToAnsi(sText);
  CHostVariant v;
  // Round-trip test: text that survives UTF-8 to ANSI and back unchanged is sent as ANSI text.
  // Anything else, such as characters outside the code page, is sent as the raw UTF-8 bytes.
  if (NText::AnsiToUtf8(sAnsi) == sText) {
    v.SetText(sAnsi);
    return v;
  }
  // With no content type given, the first non-blank character picks one: '<' gives XML, '{' or '['
  // gives JSON, anything else or all-blank text gives text/plain, each with charset=utf-8.
  // sContentType changes only on this bytes path.
  if (sContentType.empty()) {
    std::size_t n = sText.find_first_not_of(" \t\n\v\f\r");
    char c = n == std::string::npos ? '\0' : sText[n];
    sContentType = c == '<' ? "application/xml" : c == '{' || c == '[' ? "application/json" : "text/plain";
    sContentType += "; charset=utf-8";
  }
  v.SetBytes(sText.data(), sText.size());
  return v;
}

bool bConfigure(IClientWebService& c, const SRestOptions& o, TWSParameters& aParams, std::string& sError) {
  c.bSetServer(o.sServer.c_str(), 0, o.bHttps);
  c.SetMethod(static_cast<std::int32_t>(o.nMethod));
  std::string sHeaders;
  // Each header is converted to ANSI on its own, and the headers are joined with CRLF into one
  // block.
  for (const std::string& s : o.aHeaders) sHeaders += (sHeaders.empty() ? "" : "\r\n") + NText::Utf8ToAnsi(s);
  if (!sHeaders.empty()) {
    CHostVariant v(sHeaders);
    c.SetHeaderText(&v);
  }
  std::string sType = o.sContentType;
  if (o.bHasData || !o.sDataFile.empty()) {
    CHostVariant vBody;
    // Inline data is used when present, even if a data file is also set. access only gives a clear
    // message up front for a data file that cannot be read.
    if (o.bHasData) {
      vBody = BodyFromText(o.sData, sType);
    } else {
      if (::access(o.sDataFile.c_str(), R_OK) != 0) return sError = "cannot read " + o.sDataFile, false;
      vBody.SetFile(o.sDataFile, {}, false);
    }
    CHostVariant vType(sType);
    c.SetBody(&vBody, sType.empty() ? nullptr : &vType);
  }
  for (const auto& f : o.aForm) {
    SWSParameter p;
    p.sName = NText::Utf8ToAnsi(f.sName);
    if (f.bFile) {
      if (::access(f.sValue.c_str(), R_OK) != 0) return sError = "cannot read " + f.sValue, false;
      p.vValue.SetFile(f.sValue, {}, false);
      p.sContentType = f.sType;
    } else {
      p.vValue.SetText(NText::Utf8ToAnsi(f.sValue));
    }
    aParams.push_back(std::move(p));
  }
  if (!o.aForm.empty() && sType.empty()) sType = "multipart/form-data";
  // The content type is set on its own for a form (multipart/form-data unless a type was given) or
  // when a type comes with no body. With a body, the type went along with SetBody.
  if (!o.aForm.empty() || (!sType.empty() && !o.bHasData && o.sDataFile.empty())) {
    CHostVariant vType(sType);
    c.SetContentType(&vType);
  }
  for (const auto& [sName, sValue] : o.aParams)
    aParams.push_back(
        SWSParameter{NText::Utf8ToAnsi(sName), CHostVariant(NText::Utf8ToAnsi(sValue)), kWSEncodeBoth, {}});
  std::uint32_t nScheme = NQuirnRest::nAuthScheme(o);
  // nAuthScheme's result picks the call: 5 hands the OAuth options to ApplyOAuth; 4 passes sToken
  // with no password; any other value passes the user (null without one), the password and the
  // scheme number itself.
  if (nScheme == 5)
    NQuirnOAuth::ApplyOAuth(c, o.sAuth, o.oauth);
  else if (nScheme == 4)
    c.SetAuthentication(o.sToken.c_str(), nullptr, 4);
  else
    c.SetAuthentication(o.bHasUser ? NText::Utf8ToAnsi(o.sUser).c_str() : nullptr,
                        NText::Utf8ToAnsi(o.sPassword).c_str(), nScheme);
  if (!o.aFormulas.empty()) {
    std::vector<std::string> aNames, aFormulas;
    for (const auto& [sName, sFormula] : o.aFormulas) {
      aNames.push_back(sName);
      aFormulas.push_back(NText::Utf8ToAnsi(sFormula));
    }
    c.AddHeaderFormulas(aNames, aFormulas);
  }
  if (o.bCookieProbe) c.EnablePreliminaryRequest();
  return true;
}

// The status line and headers as received, for -i.
std::string sAnswerHead(IClientWebService& c) {
  std::string s = c.GetAnswerText(false).sText();
  std::size_t n = s.find("\r\n\r\n");
  return n == std::string::npos ? s : s.substr(0, n + 4);
}

int RunRest(SQuirnContext& ctx) {
  SRestOptions o;
  std::string sError;
  if (!NQuirnRest::bParseRestOptions(ctx.aArgs, o, sError)) return Usage(sError);
  if (o.bHelp) {
    std::fputs(NQuirnRest::kRestHelp, stdout);
    std::fputs(NQuirnOAuth::kOAuthHelp, stdout);
    return kExitOk;
  }
  if (!bApplySettings(o, sError)) return Fail(sError);
  // Method and protocol form the client kind, for example "POST;HTTPS". vKind's address is passed
  // as an integer, so vKind must stay alive until pCreateObject returns.
  CHostVariant vKind(o.bHttps ? o.sMethod + ";HTTPS" : o.sMethod + ";HTTP");
  PClient pClient(static_cast<IClientWebService*>(ctx.pModule->pCreateObject(
      kKindWebServiceClient, NQuirn::pHostObject(), reinterpret_cast<std::uint64_t>(&vKind))));
  if (!pClient) return Fail("the module made no web service client");
  TWSParameters aParams;
  if (!bConfigure(*pClient, o, aParams, sError)) return Fail(sError);
  // The whole URL is the path: the client takes server, credentials and query from it.
  std::string sUrl = NText::Utf8ToAnsi(o.sUrl);
  if (!pClient->bExecute(sUrl.c_str(), "", aParams)) {
    std::string sMessage = NText::AnsiToUtf8(pClient->pszGetLastError());
    if (sMessage.empty()) sMessage = "the request failed";
    return Fail(sMessage);
  }
  std::string sHead = o.bInclude ? sAnswerHead(*pClient) : std::string();
  const CHostVariant* pBody = pClient->pGetAnswerBody();
  // The head, when -i asked for it, is written before the body bytes into the same output.
  if (!bWriteOutput(o.sOutput, sHead, pBody->abBytes(), sError)) return Fail(sError);
  return kExitOk;
}

// The help text's own usage line is left out: quirn prints the command's first.
void PrintRestHelp() {
  std::fputs(std::strchr(NQuirnRest::kRestHelp, '\n') + 1, stdout);
  std::fputs(NQuirnOAuth::kOAuthHelp, stdout);
}

const CQuirnCommand g_rest("rest", kUsage, &RunRest, true, &PrintRestHelp);

}  // namespace
