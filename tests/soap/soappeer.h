// The SOAP peer of the tests: PHP's SoapServer (tools/sim/soap/router.php)
// under PHP's built-in web server on a free port of 127.0.0.1, started on
// first use and stopped by process id at exit.
#pragma once
#include <string>

#include "webservice/soap.h"

namespace NSoapTest {

// The running server's port; fails the calling test (and returns 0) when it
// cannot start.
int nSoapPeerPort();

// An answer's raw body loaded as an envelope (UTF-8); false when it is none.
bool bLoadAnswer(const std::string& sRaw, NWebService::CSoap& soap);
// The text of the element remembered under sName ("o-return", "p-name"...);
// "<none>" when nothing was remembered under it.
std::string sDataAt(NWebService::CSoap& soap, const std::string& sName);

}  // namespace NSoapTest
