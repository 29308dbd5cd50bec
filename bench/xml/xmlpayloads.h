// Generated documents shaped like the module's payloads.
#pragma once
#include <cstddef>
#include <string>

namespace NXmlBench {

// A SOAP envelope whose body holds many small records with attributes,
// namespaces, escaped text and numbers (a Magento order list).
std::string sSoapDocument(std::size_t nTargetBytes);
// An EBICS response: header, signature, and a body of order data segments,
// each a large base64 block, with the usual attributes.
std::string sEbicsDocument(std::size_t nTargetBytes);

}  // namespace NXmlBench
