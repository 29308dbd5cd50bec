// A tolerant look-up of one element's text in a small XML fragment, for key
// values that banks send as fragments with undeclared prefixes
// ("<ds:RSAKeyValue><ds:Modulus>...").
#pragma once
#include <string>
#include <string_view>

namespace NCrypto {

// The text between the first start tag whose local name is sLocalName and
// the next "<"; empty when there is no such element.
std::string sXmlElementText(std::string_view sXml, std::string_view sLocalName);

}  // namespace NCrypto
