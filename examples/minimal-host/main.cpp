// minimal-host: loads the WEBSERVICE module and runs one request.
//   minimal-host [--module PATH] hev URL HOSTID   the EBICS versions a bank supports
//   minimal-host [--module PATH] get URL          an HTTP GET: status line, then the body
// Exit status 0 on success, 1 when the request fails, 2 on a usage error.
#include <webservice/clientwebservice.h>
#include <webservice/ebics.h>
#include <webservice/module.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "minimalhost.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: minimal-host [--module PATH] hev URL HOSTID | get URL\n");
  return 2;
}

// guide: error
// A failed operation returns false and leaves an error-form value: a 32-bit
// code and a message in the host's code page.
int Fail(const char* pszWhat, const CHostVariant& vResult) {
  if (vResult.bIsError())
    std::fprintf(stderr, "%s failed: 0x%X %s\n", pszWhat, vResult.dwErrorCode(),
                 minimal::sUtf8(vResult.sErrorMessage()).c_str());
  else
    std::fprintf(stderr, "%s failed\n", pszWhat);
  return 1;
}
// guide: end

// guide: hev
int RunHev(InterfModule& module, IHostObject* pHostObject, const std::string& sUrl,
           const std::string& sHostId) {
  auto* pEbics = static_cast<IEBICS*>(module.pCreateObject(kKindEbics, pHostObject, 0));
  if (!pEbics) return std::fprintf(stderr, "the module makes no EBICS client\n"), 1;
  pEbics->SetURL(sUrl.c_str());
  pEbics->SetIdentifiers(sHostId.c_str(), "", "");  // HEV needs the HostID alone

  CHostVariant vResult;
  int nStatus = 0;
  if (pEbics->bExecute_HEV(false, &vResult)) {
    // A list of (version, EBICS release) pairs, e.g. H004 02.50.
    for (const CHostVariant& vPair : vResult.aList())
      std::printf("%s %s\n", vPair.aList().at(0).sText().c_str(), vPair.aList().at(1).sText().c_str());
  } else {
    nStatus = Fail("HEV", vResult);
  }
  pEbics->nRelease();  // the last reference: the client is gone
  return nStatus;
}
// guide: end

// guide: get
// GET of http[s]://host[:port]/path through the module's REST client.
int RunGet(InterfModule& module, IHostObject* pHostObject, const std::string& sUrl) {
  std::size_t nHost = sUrl.find("://");
  if (nHost == std::string::npos) return Usage();
  bool bSecure = sUrl.compare(0, nHost, "https") == 0;
  nHost += 3;
  std::size_t nPath = std::min(sUrl.find('/', nHost), sUrl.size());
  std::string sServer = sUrl.substr(nHost, nPath - nHost);  // host, host:port or [v6]:port
  std::string sPath = nPath < sUrl.size() ? sUrl.substr(nPath) : "/";

  CHostVariant vKind(bSecure ? "GET;HTTPS" : "GET;HTTP");  // method and protocol
  auto* pClient = static_cast<IClientWebService*>(
      module.pCreateObject(kKindWebServiceClient, pHostObject, reinterpret_cast<std::uint64_t>(&vKind)));
  if (!pClient) return std::fprintf(stderr, "the module makes no web service client\n"), 1;
  pClient->bSetServer(sServer.c_str(), 0, bSecure);  // port 0: 443 or 80

  int nStatus = 0;
  if (pClient->bExecute(sPath.c_str(), "", "")) {  // no parameters
    std::printf("HTTP %d\n", pClient->nGetHttpStatus());
    const std::vector<std::uint8_t>& abBody = pClient->pGetAnswerBody()->abBytes();
    std::fwrite(abBody.data(), 1, abBody.size(), stdout);
  } else {
    // A web service client keeps its last error instead of an error value.
    std::fprintf(stderr, "GET failed: 0x%X %s\n", pClient->dwGetLastError(),
                 minimal::sUtf8(pClient->pszGetLastError()).c_str());
    nStatus = 1;
  }
  pClient->nRelease();
  return nStatus;
}
// guide: end

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> aArgs(argv + 1, argv + argc);
  std::string sModulePath = MINIMAL_HOST_MODULE;
  if (aArgs.size() >= 2 && aArgs[0] == "--module") {
    sModulePath = aArgs[1];
    aArgs.erase(aArgs.begin(), aArgs.begin() + 2);
  }
  if (aArgs.empty()) return Usage();

  // guide: main
  minimal::CHostServices host;  // outlives the module and every client
  minimal::CModule module;
  std::string sError;
  if (!module.bLoad(sModulePath, &host, sError)) {
    std::fprintf(stderr, "%s: %s\n", sModulePath.c_str(), sError.c_str());
    return 1;
  }
  host.SetModule(module.pGet());
  IHostObject* pHostObject = new minimal::CHostObject(&host);  // one reference, ours

  int nStatus;
  if (aArgs[0] == "hev" && aArgs.size() == 3)
    nStatus = RunHev(*module.pGet(), pHostObject, aArgs[1], aArgs[2]);
  else if (aArgs[0] == "get" && aArgs.size() == 2)
    nStatus = RunGet(*module.pGet(), pHostObject, aArgs[1]);
  else
    nStatus = Usage();

  pHostObject->nRelease();  // clients still alive keep their own reference
  host.SetModule(nullptr);
  module.Unload();  // releases the module object; the library stays mapped
  // guide: end
  return nStatus;
}
