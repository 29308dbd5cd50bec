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
// An ISO 20022 bank statement (camt.053): a default namespace, amounts with
// currency attributes, nested party and remittance records, and French texts
// with accents, a degree sign and a dash in UTF-8.
std::string sStatementDocument(std::size_t nTargetBytes);

}  // namespace NXmlBench
