// Helpers shared by the JSON suites.
#pragma once
#include <string>
#include <string_view>

#include "hostbridge/hostbridge.h"
#include "json/json.h"
#include "json/jsonerrors.h"

namespace NJsonTest {

// The document written compactly from its root, or "<error>" when it did not parse.
inline std::string Compact(std::string_view sText) {
  NJSON::CJSON doc;
  if (!doc.bParse(sText)) return "<error>";
  std::string s;
  if (!doc.bFindElem() || !doc.bGetSubDoc(s, false)) return "<no root>";
  return s;
}

// The message a failing operation should leave: its parts joined by CRLF.
inline std::string Message(unsigned n1, const char* psz1 = nullptr, const char* psz2 = nullptr) {
  return NHostBridge::sMessageText(n1, psz1, psz2);
}
inline std::string Message(unsigned n1, unsigned n2) { return Message(n1) + "\r\n" + Message(n2); }

}  // namespace NJsonTest
