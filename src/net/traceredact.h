// Masks credentials in data written to trace logs: the values of the
// Authorization, Proxy-Authorization, Cookie and Set-Cookie headers, and the
// values of query, form and JSON fields named password, client_secret, code,
// access_token, refresh_token, id_token or key (names without regard to case).
#pragma once
#include <string>
#include <string_view>

namespace NNetDialogue {

inline constexpr std::string_view kRedacted = "***";

std::string sRedactTrace(std::string_view sData);

}  // namespace NNetDialogue
