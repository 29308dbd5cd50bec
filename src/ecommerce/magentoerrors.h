// Error codes and string-table messages of the Magento connector (the codes
// shared by every connector are in ecommerceerrors.h).
#pragma once
#include <cstdint>

namespace NECommerce {

inline constexpr std::uint32_t kErrMagentoNoFault = 0x46201B58;     // no expected element and no fault string
inline constexpr std::uint32_t kErrMagentoNotXml = 0x46201B59;      // the answer is not an XML document
inline constexpr std::uint32_t kErrMagentoLogin = 0x46201B5A;       // login refused
inline constexpr std::uint32_t kErrMagentoOrderList = 0x46201B62;   // salesOrderList
inline constexpr std::uint32_t kErrMagentoOrderInfo = 0x46201B63;   // salesOrderInfo
inline constexpr std::uint32_t kErrMagentoOrderState = 0x46201B64;  // cancel, hold, unhold, comment
inline constexpr std::uint32_t kErrMagentoCustomer = 0x46201B6D;    // customerCustomerInfo
inline constexpr std::uint32_t kErrMagentoAddresses = 0x46201B76;   // customerAddressList
inline constexpr std::uint32_t kErrMagentoAddress = 0x46201B77;     // customerAddressInfo

inline constexpr std::uint32_t kMsgMagentoBadInteger = 8900;  // identifier is not a whole number
inline constexpr std::uint32_t kMsgMagentoNoAnswer = 8901;    // neither the element nor a fault
inline constexpr std::uint32_t kMsgMagentoNoTemplate = 8902;  // template missing from the module
inline constexpr std::uint32_t kMsgMagentoBadText = 8903;     // control characters in a value

}  // namespace NECommerce
