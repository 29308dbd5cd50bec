/*
 * Splits a server address into host and port. A bracketed IPv6 literal is cut at its "]" and any
 * other text at its first ":", and nReadPort reads the text after the separator as a decimal port.
 * Without a separator the default port is used, and a port of 0, whether given, unreadable or the
 * default, becomes 443 or 80 depending on bSecure.
 */
#include "webservice/serveraddress.h"

#include "http/httptables.h"

namespace NWebService {
namespace {

// Leading decimal digits; anything unreadable or out of range reads as 0.
std::uint32_t nReadPort(std::string_view s) {
  s = NHTTP::svTrim(s);
  std::uint64_t n = 0;
  std::size_t i = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    n = n * 10 + static_cast<std::uint64_t>(s[i] - '0');
    // Stopping as soon as the value passes 65535 keeps n from overflowing: "70000" reads as 0.
    if (n > 65535) return 0;
  }
  // No leading digit ("" or "abc") reads as 0; digits followed by other text still count, so
  // "8080x" gives 8080.
  return i == 0 ? 0 : static_cast<std::uint32_t>(n);
}

}  // namespace

SServerAddress SplitServerAddress(std::string_view sAddress, std::uint32_t nDefaultPort, bool bSecure) {
  SServerAddress r;
  std::string_view sRest;
  bool bPortGiven = false;
  std::size_t nClose = sAddress.find(']');
  // A "[" without a closing "]" falls to the colon split below like any other text.
  if (!sAddress.empty() && sAddress.front() == '[' && nClose != std::string_view::npos) {
    // A bracketed IPv6 literal: its colons are not the port separator.
    r.sHost = std::string(sAddress.substr(1, nClose - 1));
    sRest = sAddress.substr(nClose + 1);
    bPortGiven = !sRest.empty() && sRest.front() == ':';
    if (bPortGiven) sRest.remove_prefix(1);
  } else {
    std::size_t nColon = sAddress.find(':');
    r.sHost = std::string(sAddress.substr(0, nColon));
    bPortGiven = nColon != std::string_view::npos;
    if (bPortGiven) sRest = sAddress.substr(nColon + 1);
  }
  r.nPort = bPortGiven ? nReadPort(sRest) : nDefaultPort;
  if (r.nPort == 0) r.nPort = bSecure ? 443 : 80;
  return r;
}

}  // namespace NWebService
