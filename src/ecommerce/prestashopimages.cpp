// Product and category images: bytes down, multipart forms up. The shop
// takes an image change as a POST carrying "ps_method=PUT".

#include "ecommerce/ecommerceerrors.h"
#include "ecommerce/prestashopanswer.h"
#include "ecommerce/prestashopclient.h"
#include "hostbridge/hostbridge.h"

namespace NECommerce {

bool CClientPrestashop::_bReadImage(CHostVariant* pOut, const SResourceType& type, TECommerceParams& params) {
  CRequestTarget target(type.svPath);
  if (!_bAddIdSegment(target, params, kECParamParentId, "PARENT_ID")) return false;
  // A category has one image: its identifier alone names it.
  bool bItem = params.count(kECParamItemId) && !params.at(kECParamItemId).bIsEmpty();
  if ((type.nType == kECTypeProductImages || bItem) &&
      !_bAddIdSegment(target, params, kECParamItemId, "ITEM_ID"))
    return false;
  CHostVariant vBytes;
  if (!__bExecuteBytes(target, vBytes)) return false;
  if (pOut) *pOut = std::move(vBytes);
  return true;
}

bool CClientPrestashop::_bWriteImage(CHostVariant* pOut, const SResourceType& type, TECommerceParams& params,
                                     bool bModify) {
  if (!bCheckParameter(kECParamBody, "BODY", params) ||
      !bCheckParameter(kECParamParentId, "PARENT_ID", params))
    return false;
  if (bModify && !bCheckParameter(kECParamItemId, "ITEM_ID", params)) return false;
  CRequestTarget target(type.svPath);
  if (!_bAddIdSegment(target, params, kECParamParentId, "PARENT_ID")) return false;
  if (bModify && !_bAddIdSegment(target, params, kECParamItemId, "ITEM_ID")) return false;
  _AddQueryOptions(target, type.nType, bModify ? kOpModify : kOpCreate, params);

  // A text body names the image file.
  CHostVariant vImage = params.at(kECParamBody);
  if (vImage.bIsTextForm()) {
    std::string sPath = vImage.sText();
    vImage.SetFile(sPath, {}, false);
  }
  TMultipartParts parts;
  parts["image"] = std::move(vImage);
  if (bModify) parts["ps_method"] = CHostVariant("PUT");
  CHostVariant vResult;
  bool bOk = __bExecuteMultipart(target, parts, [&](const std::string& sAnswer) {
    if (eAnswerFormat(sAnswer) == EAnswerFormat::kNone) {
      vResult.SetBool(true);
      return true;
    }
    // The shop describes the stored image in an "image" element.
    std::string sRecord;
    if (!bAnswerSingle(sAnswer, "image", sRecord, m_answerError)) return false;
    vResult.SetText(std::move(sRecord));
    return true;
  });
  if (bOk && pOut) *pOut = std::move(vResult);
  return bOk;
}

}  // namespace NECommerce
