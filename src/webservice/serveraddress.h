// The server address a host gives a web service client: "host", "host:port"
// or a bracketed IPv6 literal with an optional port ("[::1]:8443").
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace NWebService {

struct SServerAddress {
  std::string sHost;  // an IPv6 literal without its brackets
  std::uint32_t nPort = 0;
};

// The host before the first ":" (after the "]" of a bracketed literal); the
// trimmed decimal number after it is the port (an unreadable number reads as
// 0), else nDefaultPort. Port 0 becomes 443 when bSecure, else 80.
SServerAddress SplitServerAddress(std::string_view sAddress, std::uint32_t nDefaultPort, bool bSecure);

}  // namespace NWebService
