// quirn soap [options] URL OPERATION [name=value ...]: one SOAP call through
// the module's web service client (kind 35). The answer's body element goes
// to standard output (the whole envelope with --envelope), a fault's code and
// reason to standard error; exit 0 success, 1 failure, 2 usage.
#include <cstdio>
#include <string>

#include "foundation/codepage.h"
#include "http/httpheader.h"
#include "quirn/commands.h"
#include "quirn/inputfile.h"
#include "quirn/quirnhost.h"
#include "quirn/released.h"
#include "quirn/soapoptions.h"
#include "webservice/clientwebservice.h"
#include "webservice/module.h"
#include "webservice/soap.h"

namespace {

using NQuirnSoap::SSoapOptions;

const char* kUsage = "soap [options] URL OPERATION [name=value ...]  one SOAP call (quirn soap --help)";

// Reports a bad command line with the usage line and exit status 2; the reason comes from option
// parsing.
int Usage(const std::string& sWhy) {
  std::fprintf(stderr, "quirn soap: %s\nusage: quirn soap [options] URL OPERATION [name=value ...]\n",
               sWhy.c_str());
  return kExitUsage;
}

// Returns exit status 1, so each failing step can end with return Fail(...).
int Fail(const std::string& sWhy) {
  std::fprintf(stderr, "quirn soap: %s\n", sWhy.c_str());
  return kExitFailure;
}

using PClient = NQuirn::PReleased<IClientWebService>;

// A value for the header text: no line break may end one header and start another.
bool bOneLine(const std::string& s) { return s.find_first_of("\r\n") == std::string::npos; }

// Applies the options to the client in a fixed order and stops at the first unusable one (a
// multi-line --action, or a body file that cannot be read or is empty), leaving the reason in
// sError; name=value pairs go into aParams for bExecute rather than to the client; option text
// arrives as UTF-8 and is converted to the client's ANSI code page.
bool bConfigure(IClientWebService& c, const SSoapOptions& o, TWSParameters& aParams, std::string& sError) {
  c.bSetServer(o.sServer.c_str(), 0, o.bHttps);
  if (!o.sNamespace.empty()) c.SetNamespace(NText::Utf8ToAnsi(o.sNamespace).c_str());
  // Only SOAP 1.2 sets a content type here; any other version leaves the client's own.
  if (o.sVersion == "1.2") {
    CHostVariant vType("application/soap+xml");
    c.SetContentType(&vType);
  }
  std::string sHeaders;
  // The --header lines are joined with CRLF and no CRLF at the end: "A: 1" and "B: 2" become "A:
  // 1\r\nB: 2".
  for (const std::string& s : o.aHeaders) sHeaders += (sHeaders.empty() ? "" : "\r\n") + NText::Utf8ToAnsi(s);
  if (o.bHasAction) {
    // The comma expression stores the message and returns false.
    if (!bOneLine(o.sAction)) return sError = "--action takes one line", false;
    // SOAPAction comes after the --header lines, its value quoted by NHTTP::Quote.
    sHeaders += (sHeaders.empty() ? "" : "\r\n") + std::string("SOAPAction: ") +
                NHTTP::Quote(NText::Utf8ToAnsi(o.sAction));
  }
  if (!sHeaders.empty()) {
    CHostVariant v(sHeaders);
    c.SetHeaderText(&v);
  }
  if (!o.sBodyFile.empty()) {
    // The file's bytes go as they are, in the encoding its declaration names.
    std::string sBody;
    if (!NQuirn::bReadWholeFile(o.sBodyFile, sBody)) return sError = "cannot read " + o.sBodyFile, false;
    // An empty file is refused rather than sent as an empty body.
    if (sBody.empty()) return sError = o.sBodyFile + " is empty", false;
    CHostVariant vBody;
    vBody.SetBytes(sBody.data(), sBody.size());
    CHostVariant vType(o.sVersion == "1.2" ? "application/soap+xml" : "");
    // Under version 1.2 the body carries application/soap+xml; otherwise no type is passed with
    // it.
    c.SetBody(&vBody, o.sVersion == "1.2" ? &vType : nullptr);
  }
  for (const auto& [sName, sValue] : o.aParams)
    aParams.push_back(
        SWSParameter{NText::Utf8ToAnsi(sName), CHostVariant(NText::Utf8ToAnsi(sValue)), kWSEncodeBoth, {}});
  // "basic" gives 1, "digest" gives 2, and any other value, the empty one included, gives 0.
  std::uint32_t nScheme = o.sAuth == "basic" ? 1 : o.sAuth == "digest" ? 2 : 0;
  // The user goes as null when --user was not given, so an empty --user differs from none; the
  // password is passed either way.
  c.SetAuthentication(o.bHasUser ? NText::Utf8ToAnsi(o.sUser).c_str() : nullptr,
                      NText::Utf8ToAnsi(o.sPassword).c_str(), nScheme);
  return true;
}

// The answer text up to its first CRLF, e.g. "HTTP/1.1 500 Internal Server Error"; the whole text
// when it has no CRLF.
std::string sStatusLine(IClientWebService& c) {
  std::string s = c.GetAnswerText(false).sText();
  return NText::AnsiToUtf8(s.substr(0, s.find("\r\n")));
}

// Shows the answer: the body's elements (or the envelope), or the fault.
int ShowAnswer(IClientWebService& c, bool bSent, const SSoapOptions& o) {
  const CHostVariant* pBody = c.pGetAnswerBody();
  // The body is kept as raw bytes so it can be parsed as UTF-8 and written out unchanged under
  // --envelope.
  std::string sRaw(pBody->abBytes().begin(), pBody->abBytes().end());
  NWebService::CSoap soap(NXml::kModeUtf8);
  if (sRaw.empty() || !soap.bLoad(sRaw, NXml::kCodePageUtf8)) {
    // Status 0 means no HTTP answer came back, so the client's own error is shown; otherwise an
    // answer came that holds no envelope.
    if (c.nGetHttpStatus() == 0) {
      std::string sMessage = NText::AnsiToUtf8(c.pszGetLastError());
      return Fail(sMessage.empty() ? "the call failed" : sMessage);
    }
    return Fail("the answer (" + sStatusLine(c) + ") is not a SOAP envelope");
  }
  NWebService::SSoapFault fault;
  // The fault is checked before bSent, so an envelope carrying a Fault is reported as a fault even
  // when the call counted as failed.
  if (soap.bReadFault(fault)) {
    // A subcode follows in parentheses, e.g. "soap:Sender (app:BadInput)".
    std::string sCode = fault.sCode + (fault.sSubcode.empty() ? "" : " (" + fault.sSubcode + ")");
    std::fprintf(stderr, "quirn soap: fault %s: %s\n", sCode.c_str(), fault.sReason.c_str());
    if (o.bEnvelope) std::fwrite(sRaw.data(), 1, sRaw.size(), stdout);
    return kExitFailure;
  }
  // No fault but no success either: the status line and the client's error explain it.
  if (!bSent)
    return Fail("the answer (" + sStatusLine(c) +
                ") is no success: " + NText::AnsiToUtf8(c.pszGetLastError()));
  if (o.bEnvelope) {
    std::fwrite(sRaw.data(), 1, sRaw.size(), stdout);
    // sRaw is not empty here, because the parse check returned on empty; the newline is added only
    // when missing.
    if (sRaw.back() != '\n') std::fputc('\n', stdout);
  } else if (soap.bGoToBody()) {
    // Each direct child of Body is printed as its own XML text, one a line; a first child of 0
    // means an empty Body, and the loop ends when the next sibling is 0.
    for (std::uint32_t i = soap.nGetFirstChild(soap.nGetMainPos()); i; i = soap.nGetNextSibling(i)) {
      std::string sElement;
      soap.GetSubDocument(sElement, i);
      std::printf("%s\n", sElement.c_str());
    }
  }
  // The flush catches a failed write to standard output and turns it into exit status 1.
  return std::fflush(stdout) == 0 ? kExitOk : Fail("cannot write standard output");
}

int RunSoap(SQuirnContext& ctx) {
  SSoapOptions o;
  std::string sError;
  // Parse errors exit 2, help exits 0 before any client is made.
  if (!NQuirnSoap::bParseSoapOptions(ctx.aArgs, o, sError)) return Usage(sError);
  if (o.bHelp) {
    std::fputs(NQuirnSoap::kSoapHelp, stdout);
    return kExitOk;
  }
  if (!NQuirn::bApplyTransportSettings(o, sError)) return Fail(sError);
  // The kind string selects HTTP or HTTPS; its address goes to pCreateObject as a 64-bit integer.
  CHostVariant vKind(o.bHttps ? "SOAP;HTTPS" : "SOAP;HTTP");
  PClient pClient(static_cast<IClientWebService*>(ctx.pModule->pCreateObject(
      kKindWebServiceClient, NQuirn::pHostObject(), reinterpret_cast<std::uint64_t>(&vKind))));
  if (!pClient) return Fail("the module made no web service client");
  TWSParameters aParams;
  if (!bConfigure(*pClient, o, aParams, sError)) return Fail(sError);
  // The whole URL is the path: the client takes the server and any credentials from it.
  std::string sUrl = NText::Utf8ToAnsi(o.sUrl);
  std::string sOperation = NText::Utf8ToAnsi(o.sOperation);
  // A false result does not end the command: ShowAnswer still looks for a fault in whatever answer
  // came back.
  bool bSent = pClient->bExecute(sUrl.c_str(), sOperation.c_str(), aParams);
  return ShowAnswer(*pClient, bSent, o);
}

// The constructor registers the command at start-up; true asks for the module, and kSoapHelp is
// printed whole for --help.
const CQuirnCommand g_soap("soap", kUsage, &RunSoap, true, NQuirnSoap::kSoapHelp);

}  // namespace
