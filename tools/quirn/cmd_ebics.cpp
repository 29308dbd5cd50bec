// quirn ebics ORDER: runs one EBICS order through the module's EBICS client.
// Results go to standard output (or -o FILE, written whole or not at all),
// errors to standard error; exit 0 success, 1 failure, 2 usage, 3 no data.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "foundation/codepage.h"
#include "quirn/commands.h"
#include "quirn/ebicsletter.h"
#include "quirn/ebicsoptions.h"
#include "quirn/ebicsoutput.h"
#include "quirn/inputfile.h"
#include "quirn/outputfile.h"
#include "quirn/pinprompt.h"
#include "quirn/quirnhost.h"
#include "quirn/released.h"
#include "webservice/ebics.h"
#include "webservice/module.h"

namespace {

using NQuirnEbics::SEbicsOptions;

using NQuirn::bWriteOutputFile;
using NQuirnEbics::COutputSink;

// Shared by the Usage message and the command's registration at the end, so the usage error and
// the command list show the same text.
const char* kUsage = "ebics ORDER [options]  run an EBICS order; quirn ebics --help lists orders and options";

// The bank has nothing (more) to download: not a failure, but no file either.
constexpr int kExitNoData = 3;

// Prints the reason and the one-line usage to standard error and returns kExitUsage, so a caller
// can return its result directly as the exit code.
int Usage(const std::string& sWhy) {
  std::fprintf(stderr, "quirn ebics: %s\nusage: quirn %s\n", sWhy.c_str(), kUsage);
  return kExitUsage;
}

// Writes the message after the order name, as in "quirn ebics fdl: ...", and returns kExitFailure
// for the caller to pass on.
int Fail(const std::string& sOrder, const std::string& sWhy) {
  std::fprintf(stderr, "quirn ebics %s: %s\n", sOrder.c_str(), sWhy.c_str());
  return kExitFailure;
}

using PEbics = NQuirn::PReleased<IEBICS>;

// Adds a slash only when one is missing: "keys" becomes "keys/", "keys/" stays as it is, and an
// empty text stays empty. The bank-keys option is therefore handed to the client as a folder
// prefix.
std::string WithSlash(std::string s) {
  if (!s.empty() && s.back() != '/') s += '/';
  return s;
}

// The file to upload, byte for byte; a folder or an empty file is no order.
bool bReadUploadFile(const std::string& sPath, std::string& sData, std::string& sError) {
  // stat comes first, so a missing path is reported with errno's text, and a folder or device is
  // turned away before any read.
  struct stat st {};
  if (::stat(sPath.c_str(), &st) != 0)
    return sError = "cannot read " + sPath + ": " + std::strerror(errno), false;
  if (!S_ISREG(st.st_mode)) return sError = sPath + " is not a file", false;
  if (!NQuirn::bReadWholeFile(sPath, sData))
    return sError = "cannot read " + sPath + ": " + std::strerror(errno), false;
  // A file that reads as zero bytes is refused here rather than sent as an empty order.
  if (sData.empty()) return sError = sPath + " is empty: there is nothing to send", false;
  return true;
}

// Sets the bytes by pointer and length, so the value carries the file's exact size rather than
// text up to a terminator.
CHostVariant BytesOf(const std::string& s) {
  CHostVariant v;
  v.SetBytes(s.data(), s.size());
  return v;
}

// YYYY-MM-DD; an empty text is no date (all zero).
bool bParseDate(const std::string& s, SSystemTime& st) {
  // Cleared first, so both an empty text and a rejected one leave an all-zero date.
  st = {};
  if (s.empty()) return true;
  int y, m, d;
  char c1, c2;
  std::istringstream in(s);
  // The stream must end right after the day, so trailing characters or a separator other than '-'
  // fail. The day is checked only against 1..31, not against the month.
  if (!(in >> y >> c1 >> m >> c2 >> d) || c1 != '-' || c2 != '-' || !in.eof()) return false;
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31) return false;
  st.wYear = static_cast<std::uint16_t>(y);
  st.wMonth = static_cast<std::uint16_t>(m);
  st.wDay = static_cast<std::uint16_t>(d);
  return true;
}

// Gives 4 when --version is absent. atoi turns non-numeric text into 0, which RunEbics then
// rejects as outside 3..5.
std::uint32_t nVersion(const SEbicsOptions& o) {
  return static_cast<std::uint32_t>(std::atoi(o.sGet("version", "4").c_str()));
}

// --cert-flag is on by default under H005, whose key data admit X.509 only.
bool bCertFlag(const SEbicsOptions& o) { return o.bHas("cert-flag") || nVersion(o) >= 5; }

// The setter is called through the member pointer only when a value is given, so an absent option
// leaves that certificate unset on the client.
void SetKey(IEBICS& e, void (IEBICS::*pSet)(CHostVariant*), const std::string& sValue) {
  if (sValue.empty()) return;
  CHostVariant v(sValue);
  (e.*pSet)(&v);
}

// Applies the options in this order: version, URL, the three identifiers, then the optional
// medium, the certificates, the PIN and the stored bank keys. A null client from the module is
// returned unchanged and reported by RunEbics.
PEbics CreateClient(InterfModule& module, const SEbicsOptions& o) {
  PEbics p(static_cast<IEBICS*>(module.pCreateObject(kKindEbics, NQuirn::pHostObject(), 0)));
  if (!p) return p;
  p->SetProtocolVersion(nVersion(o));
  p->SetURL(o.sGet("url").c_str());
  p->SetIdentifiers(o.sGet("host-id").c_str(), o.sGet("partner-id").c_str(), o.sGet("user-id").c_str());
  if (o.bHas("security-medium")) p->SetSecurityMedium(o.sGet("security-medium").c_str());
  SetKey(*p, &IEBICS::SetSignatureCertificate, o.sGet("sig-cert"));
  SetKey(*p, &IEBICS::SetAuthenticationCertificate, o.sGet("auth-cert"));
  SetKey(*p, &IEBICS::SetEncryptionCertificate, o.sGet("enc-cert"));
  // A --pin value, including one RunEbics put there after prompting, wins over the
  // EBICS_SIGNATURE_PIN setting.
  std::string sPin = o.sGet("pin");
  if (sPin.empty()) sPin = NQuirn::Host().Settings().sGet("EBICS_SIGNATURE_PIN");
  if (!sPin.empty()) p->SetSignaturePin(sPin.c_str());
  // Overwrites this local copy of the PIN with NULs once it has been handed to the client.
  std::fill(sPin.begin(), sPin.end(), '\0');
  // Skipped for hpb, which fetches the bank keys and later saves them into that folder instead of
  // loading from it.
  if (o.bHas("bank-keys") && o.sOrder != "hpb") p->LoadBankKeys(WithSlash(o.sGet("bank-keys")).c_str());
  return p;
}

// Only the text is lowercased, so the prefix must be written in lower case: "PAIN.001" matches
// "pain.". A text shorter than the prefix fails.
bool bStartsWithNoCase(const std::string& s, const char* pszPrefix) {
  for (std::size_t i = 0; pszPrefix[i]; ++i)
    if (i >= s.size() || std::tolower(static_cast<unsigned char>(s[i])) != pszPrefix[i]) return false;
  return true;
}

// Whether the module hands the result back as XML text in the ANSI code page.
bool bResultIsXml(const SEbicsOptions& o) {
  // FDL and BTD count as XML only through their format options, for example --format pain.001 or
  // --msg-format XML.
  const std::string& s = o.sOrder;
  if (s == "haa" || s == "hac" || s == "htd" || s == "hkd" || s == "hpd") return true;
  if (s == "fdl") return bStartsWithNoCase(o.sGet("format"), "pain.");
  if (s == "btd")
    return bStartsWithNoCase(o.sGet("msg-name"), "pain.") || bStartsWithNoCase(o.sGet("msg-format"), "xml");
  return false;
}

// A list item becomes one line of tab-separated fields, with booleans written as true or false.
// Any other item becomes its text on a line of its own.
void AppendItem(std::string& sOut, const CHostVariant& v) {
  if (v.bIsList()) {
    std::string sLine;
    for (const CHostVariant& item : v.aList()) {
      if (!sLine.empty()) sLine += '\t';
      sLine += item.nTag() == HV_BOOL ? (item.bGetBool() ? "true" : "false") : item.sText();
    }
    sOut += sLine + "\n";
  } else {
    sOut += v.sText() + "\n";
  }
}

// Lists, XML results and HEV answers are converted from the ANSI code page to UTF-8. Bytes and
// other texts pass through unchanged.
std::string ResultText(const SEbicsOptions& o, const CHostVariant& v) {
  std::string s;
  if (v.bIsList()) {
    for (const CHostVariant& item : v.aList()) AppendItem(s, item);
    // The whole table is converted once, after all its lines are built.
    return NText::AnsiToUtf8(s);
  }
  if (v.nTag() == HV_BOOL) return v.bGetBool() ? "true\n" : "false\n";
  // Downloaded bytes are copied verbatim, with no conversion and no added newline.
  if (v.bIsBytes()) return std::string(v.abBytes().begin(), v.abBytes().end());
  s = v.sText();
  // Upload orders answer with a TransactionID: a line of its own.
  if (o.sOrder == "ful" || o.sOrder == "btu" || o.sOrder == "upload" || o.sOrder == "pub") return s + "\n";
  return bResultIsXml(o) || o.sOrder == "hev" ? NText::AnsiToUtf8(s) : s;
}

// Dispatches on the order name. The key and query orders come first because they need neither
// dates nor a file. Any name not matched earlier ends at the BTU file upload at the bottom, which
// relies on MissingOption having required --file.
bool bRun(IEBICS& e, const SEbicsOptions& o, CHostVariant& r, std::string& sError) {
  const std::string& s = o.sOrder;
  bool bRaw = o.bHas("raw");
  if (s == "hev") return e.bExecute_HEV(bRaw, &r);
  if (s == "ini") return e.bExecute_INI(bCertFlag(o), &r);
  if (s == "hia") return e.bExecute_HIA(bCertFlag(o), &r);
  if (s == "hpb") return e.bExecute_HPB(&r);
  if (s == "hpd") return e.bExecute_HPD(bRaw, &r);
  if (s == "haa") return e.bExecute_HAA(false, &r);
  if (s == "hac") return e.bExecute_HAC(false, &r);
  if (s == "htd") return e.bExecute_HTD(false, &r);
  if (s == "hkd") return e.bExecute_HKD(false, &r);
  if (s == "ptk") return e.bExecute_PTK(false, &r);
  if (s == "spr") return e.bExecute_SPR(o.sGet("spr-user", o.sGet("user-id")).c_str(), &r);
  // The dates are parsed before every later order, including those that do not pass them on, so a
  // malformed --start or --end fails those orders too.
  SSystemTime stStart, stEnd;
  if (!bParseDate(o.sGet("start"), stStart) || !bParseDate(o.sGet("end"), stEnd))
    return sError = "dates are written YYYY-MM-DD", false;
  if (s == "fdl")
    return e.bExecute_FDL(o.sGet("format").c_str(), o.sGet("country").c_str(), &stStart, &stEnd, &r);
  if (s == "btd")
    return e.bExecute_BTD(o.sGet("service").c_str(), o.sGet("scope").c_str(), o.sGet("msg-name").c_str(),
                          o.sGet("msg-version").c_str(), o.sGet("msg-variant").c_str(),
                          o.sGet("msg-format").c_str(), o.sGet("option").c_str(), &stStart, &stEnd, &r);
  if (s == "download") {
    std::string sParams;
    if (o.bHas("params") && !NQuirn::bReadWholeFile(o.sGet("params"), sParams))
      return sError = "cannot read " + o.sGet("params"), false;
    return e.bExecute_Download(o.sGet("order-type").c_str(), o.sGet("attribute").c_str(), sParams.c_str(), "",
                               &r);
  }
  if (s == "pub") {
    CHostVariant vNew(o.sGet("new-sig-cert"));
    return e.bExecute_PUB(&vNew, bCertFlag(o), &r);
  }
  std::string sFile;
  if (!bReadUploadFile(o.sGet("file"), sFile, sError)) return false;
  CHostVariant vData = BytesOf(sFile);
  // Swapping with an empty string frees the file buffer now, leaving the data held only in vData
  // during the transfer.
  std::string().swap(sFile);
  if (s == "ful")
    return e.bExecute_FULData(o.sGet("format").c_str(), o.sGet("country").c_str(), &vData,
                              o.sGet("order-type").c_str(), &r);
  if (s == "upload") {
    std::string sParams;
    if (o.bHas("params") && !NQuirn::bReadWholeFile(o.sGet("params"), sParams))
      return sError = "cannot read " + o.sGet("params"), false;
    return e.bExecute_Upload(o.sGet("order-type").c_str(), o.sGet("attribute").c_str(), sParams.c_str(),
                             &vData, &r);
  }
  // Only the last path component is sent as the file name. Without a slash, rfind gives npos, npos
  // + 1 wraps to 0, and the whole name is kept: "out/a.xml" gives "a.xml", and "a.xml" stays as it
  // is.
  std::string sName = o.sGet("file");
  sName = sName.substr(sName.rfind('/') + 1);
  return e.bExecute_BTUFile(o.sGet("service").c_str(), o.sGet("scope").c_str(), o.sGet("option").c_str(),
                            o.sGet("msg-name").c_str(), o.sGet("msg-version").c_str(),
                            o.sGet("msg-variant").c_str(), o.sGet("msg-format").c_str(), sName.c_str(),
                            &vData, &r);
}

// Orders whose data go to the output as the bank sent them.
bool bDataDownload(const std::string& sOrder) {
  // These orders go through RunDownload, which collects the data in a sink rather than in the
  // result value.
  return sOrder == "ptk" || sOrder == "fdl" || sOrder == "btd" || sOrder == "download";
}

// What each order cannot do without.
std::string MissingOption(const SEbicsOptions& o) {
  // Every order needs the three identifiers, and every order but letter needs the URL. The table
  // adds each order's own options. The first empty one in that sequence is named, so identifiers
  // are reported before order-specific options.
  static const std::map<std::string, std::vector<std::string>> kRequired = {
      {"fdl", {"format"}},
      {"btd", {"service", "msg-name"}},
      {"ful", {"format", "file"}},
      {"btu", {"service", "msg-name", "file"}},
      {"pub", {"new-sig-cert"}},
      {"download", {"order-type"}},
      {"upload", {"order-type", "file"}},
  };
  std::vector<std::string> aNeeded = {"host-id", "partner-id", "user-id"};
  if (o.sOrder != "letter") aNeeded.push_back("url");
  if (auto it = kRequired.find(o.sOrder); it != kRequired.end())
    aNeeded.insert(aNeeded.end(), it->second.begin(), it->second.end());
  // hpb saves the keys into that folder, so it needs it. Other orders only load keys from it when
  // it is given.
  if (o.sOrder == "hpb" && !o.bHas("bank-keys")) aNeeded.push_back("bank-keys");
  for (const std::string& s : aNeeded)
    if (o.sGet(s).empty()) return s;
  return {};
}

// Prints the client's last warning, if any, converted to UTF-8. It is called after both successful
// and failed orders.
void Warn(const std::string& sOrder, IEBICS& e) {
  std::string sWarning = e.sGetLastWarning();
  if (!sWarning.empty())
    std::fprintf(stderr, "quirn ebics %s: warning: %s\n", sOrder.c_str(),
                 NText::AnsiToUtf8(sWarning).c_str());
}

// Falls back to a generic text when the result carries no error message.
std::string ErrorText(const CHostVariant& r) {
  return r.bIsError() ? NText::AnsiToUtf8(r.sErrorMessage()) : "the order failed";
}

// Data downloads: the output is ready before the bank is asked, and the data
// are on the disk before the bank is told they arrived.
int RunDownload(IEBICS& e, const SEbicsOptions& o) {
  COutputSink sink(o.sGet("o"));
  std::string sError;
  if (!sink.bOpen(sError)) return Fail(o.sOrder, sError);
  // The client writes into the sink only while bRun runs, and it is detached before any return, so
  // the client is not left pointing at this local object.
  e.SetDataSink(&sink);
  CHostVariant r;
  bool bOk = bRun(e, o, r, sError);
  e.SetDataSink(nullptr);
  Warn(o.sOrder, e);
  if (!bOk) return Fail(o.sOrder, sError.empty() ? ErrorText(r) : sError);
  // A successful order that delivered nothing exits 3 without committing the sink.
  if (!sink.bTookData()) {
    std::fprintf(stderr, "quirn ebics %s: no download data available\n", o.sOrder.c_str());
    return kExitNoData;
  }
  // Committing is the step that produces the output. If it fails, that is reported as an order
  // failure.
  return sink.bCommit(sError) ? kExitOk : Fail(o.sOrder, sError);
}

// Checks run in this order, all before any client exists: option parsing, help, required options,
// version range, then the optional PIN prompt. Each usage error exits 2.
int RunEbics(SQuirnContext& ctx) {
  SEbicsOptions o;
  std::string sError;
  if (!NQuirnEbics::bParseEbicsOptions(ctx.aArgs, o, sError)) return Usage(sError);
  if (o.sOrder == "help" || o.bHas("help")) {
    std::fputs(NQuirnEbics::sEbicsHelp().c_str(), stdout);
    return kExitOk;
  }
  if (std::string sMissing = MissingOption(o); !sMissing.empty())
    return Usage("--" + sMissing + " is needed");
  std::uint32_t n = nVersion(o);
  if (n < 3 || n > 5) return Usage("--version takes 3, 4 or 5");
  if (o.bHas("ask-pin")) {
    std::string sPin;
    if (!NQuirn::bPromptSecret("PIN of the signature key: ", sPin))
      return Fail(o.sOrder, "no terminal to ask the PIN on");
    // The prompted PIN is stored as the pin option, so CreateClient prefers it to the settings,
    // and the local copy is then overwritten.
    o.values["pin"] = sPin;
    std::fill(sPin.begin(), sPin.end(), '\0');
  }

  PEbics p = CreateClient(*ctx.pModule, o);
  if (!p) return Fail(o.sOrder, "the module offers no EBICS client");
  // letter needs no URL and runs no order. It builds the HTML letters from the client's keys,
  // naming the protocol "H00" plus the version, so version 4 gives H004.
  if (o.sOrder == "letter") {
    std::string sHtml;
    NQuirnEbics::SLetterIds ids{o.sGet("host-id"), o.sGet("partner-id"), o.sGet("user-id"),
                                "H00" + std::to_string(n), bCertFlag(o)};
    if (!NQuirnEbics::bMakeLetters(*p, ids, sHtml, sError)) return Fail(o.sOrder, sError);
    return bWriteOutputFile(o.sGet("o"), sHtml, sError) ? kExitOk : Fail(o.sOrder, sError);
  }
  if (bDataDownload(o.sOrder)) return RunDownload(*p, o);

  CHostVariant result;
  // The client's warning is printed before the error, so both reach standard error.
  if (!bRun(*p, o, result, sError)) {
    Warn(o.sOrder, *p);
    return Fail(o.sOrder, sError.empty() ? ErrorText(result) : sError);
  }
  Warn(o.sOrder, *p);
  // After HPB the keys are saved into the folder, and both bank key digests are printed grouped.
  // Their second argument is true only under version 5.
  if (o.sOrder == "hpb") {
    CHostVariant vSave;
    if (!p->bSaveBankKeys(WithSlash(o.sGet("bank-keys")).c_str(), &vSave))
      return Fail(o.sOrder,
                  vSave.bIsError() ? NText::AnsiToUtf8(vSave.sErrorMessage()) : "cannot save the bank keys");
    std::string sOut = "bank keys saved in " + o.sGet("bank-keys") + "\n";
    sOut += "X002 " + NQuirnEbics::GroupHash(p->sGetKeyDigest(kEbicsKeyBankAuthentication, n >= 5)) + "\n";
    sOut += "E002 " + NQuirnEbics::GroupHash(p->sGetKeyDigest(kEbicsKeyBankEncryption, n >= 5)) + "\n";
    return bWriteOutputFile(o.sGet("o"), sOut, sError) ? kExitOk : Fail(o.sOrder, sError);
  }
  // These queries come back empty when the bank has nothing. That is treated like an empty
  // download: a message and exit 3.
  if (result.bIsEmpty() && (o.sOrder == "hpd" || o.sOrder == "haa" || o.sOrder == "hac" ||
                            o.sOrder == "htd" || o.sOrder == "hkd")) {
    std::fprintf(stderr, "quirn ebics %s: no download data available\n", o.sOrder.c_str());
    return kExitNoData;
  }
  // The result text goes to standard output or to --o, written whole or not at all.
  return bWriteOutputFile(o.sGet("o"), ResultText(o, result), sError) ? kExitOk : Fail(o.sOrder, sError);
}

// Registers the command under "ebics" with its usage line, run function and options printer.
const CQuirnCommand g_ebics("ebics", kUsage, &RunEbics, true, &NQuirnEbics::PrintEbicsOptions);

}  // namespace
