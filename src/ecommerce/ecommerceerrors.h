// Error codes and string-table messages of the e-commerce connectors.
#pragma once
#include <cstdint>

namespace NECommerce {

inline constexpr std::uint32_t kErrNoCredentials = 0x46201776;   // settings empty
inline constexpr std::uint32_t kErrException = 0x46201777;       // the HTTP library failed
inline constexpr std::uint32_t kErrNotImplemented = 0x46201778;  // operation not offered by the connector
inline constexpr std::uint32_t kErrTypeNotHandled = 0x46201779;  // resource type without the operation
inline constexpr std::uint32_t kErrAnswerXml = 0x46201F40;     // shop error document (XML) or not a document
inline constexpr std::uint32_t kErrAnswerFormat = 0x46201F41;  // JSON error document, unexpected format
inline constexpr std::uint32_t kErrBadValue = 0x46201F42;      // identifier or filter value refused
inline constexpr std::uint32_t kErrMissingParameter = 0x46201F43;
inline constexpr std::uint32_t kErrNoSuchResource = 0x46201F44;

inline constexpr std::uint32_t kMsgNoCredentials = 8067;
inline constexpr std::uint32_t kMsgException = 8068;
inline constexpr std::uint32_t kMsgNotImplemented = 8173;
inline constexpr std::uint32_t kMsgTypeNotHandled = 8174;
inline constexpr std::uint32_t kMsgXmlElementMissing = 8175;
inline constexpr std::uint32_t kMsgJsonInvalid = 8180;
inline constexpr std::uint32_t kMsgJsonMemberMissing = 8181;
inline constexpr std::uint32_t kMsgTlsAdvice = 8182;
inline constexpr std::uint32_t kMsgMissingParameter = 8183;
inline constexpr std::uint32_t kMsgNoSuchResource = 8192;
inline constexpr std::uint32_t kMsgShopError = 8486;
inline constexpr std::uint32_t kMsgShopDialogue = 8487;
inline constexpr std::uint32_t kMsgBadIdentifier = 8490;
inline constexpr std::uint32_t kMsgBadFilterValue = 8491;
inline constexpr std::uint32_t kMsgHttpStatus = 8492;
inline constexpr std::uint32_t kMsgFileTooLarge = 8493;
inline constexpr std::uint32_t kMsgFileUnreadable = 8494;
inline constexpr std::uint32_t kMsgCaFileUnreadable = 8495;

}  // namespace NECommerce
