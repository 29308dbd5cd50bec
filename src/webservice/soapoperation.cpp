// The operation in the body: added with its parameters, or filled in.
#include "http/httptables.h"
#include "webservice/parameters.h"
#include "webservice/soap.h"

namespace NWebService {
namespace {

constexpr std::string_view kServicePrefix = "ser";

}  // namespace

bool CSoap::bAddOperation(std::string_view svDefaultNs, std::string_view svOperation,
                          const TSoapValues& mParams, std::string_view svServiceNs) {
  if (!bGoToBody()) return false;
  // Every name is checked before the document changes: a refused call leaves it as it was.
  std::string sPrefix, sTag;
  std::size_t nColon = svOperation.find(':');
  if (nColon != std::string_view::npos) {
    if (!bCheckName(svOperation, true)) return false;
    sPrefix = svOperation.substr(0, nColon);
    sTag = svOperation;
  } else {
    if (!bCheckName(svOperation, false)) return false;
    sPrefix = kServicePrefix;
    sTag = sPrefix + ":" + std::string(svOperation);
  }
  // Rebinding these prefixes would move the envelope (or XML itself) into
  // the service's namespace.
  if (sPrefix == m_sEnvelopePrefix || NHTTP::bEqualsNoCase(sPrefix.substr(0, 3), "xml"))
    return bFail(ESoapError::kInvalidName, svOperation);
  for (const auto& [sName, vValue] : mParams)
    if (!bCheckName(sName, true)) return false;

  m_sOperationNamespace = svServiceNs.empty() ? svDefaultNs : svServiceNs;
  if (m_sOperationNamespace.empty() && nColon == std::string_view::npos) {
    // No namespace at all: an empty declaration of a prefix is not XML.
    sTag = svOperation;
  } else {
    DeclareNamespace(sPrefix, m_sOperationNamespace);
  }
  if (!AddElement(sTag, {}, kNoData, NXml::kAddChild) || !IntoElement())
    return bFail(ESoapError::kDocumentFailed);
  for (const auto& [sName, vValue] : mParams)
    if (!AddElement(sName, {}, sValueText(vValue), NXml::kAddChild))
      return bFail(ESoapError::kDocumentFailed);
  return true;
}

bool CSoap::bFillOperation(std::string_view svOperation, const TSoapValues& mParams) {
  if (!bGoToBody()) return false;
  if (!bCheckName(svOperation, true)) return false;
  for (const auto& [sName, vValue] : mParams)
    if (!bCheckName(sName, true)) return false;
  const std::uint32_t iOperation = nFindChild(nGetMainPos(), svOperation);
  if (!iOperation) return bFail(ESoapError::kNoOperation, svOperation);
  // The cursor onto it: the first child with its exact tag is that element.
  if (!FindChildElement(svGetTagName(iOperation)) || !IntoElement())
    return bFail(ESoapError::kDocumentFailed);
  for (const auto& [sName, vValue] : mParams) {
    std::string sValue = sValueText(vValue);
    std::uint32_t iParam = nFindChild(iOperation, sName);
    bool bOk = iParam ? SetData(iParam, sValue) : AddElement(sName, {}, sValue, NXml::kAddChild);
    if (!bOk) return bFail(ESoapError::kDocumentFailed);
  }
  return true;
}

}  // namespace NWebService
