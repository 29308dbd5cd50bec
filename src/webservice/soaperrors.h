// Messages of the SOAP client (resources/messages/soap.tsv). Failures carry
// the web service client's general code (kErrWSGeneral).
#pragma once
#include <cstdint>

#include "webservice/wserrors.h"

namespace NWebService {

inline constexpr std::uint32_t kMsgSoapNoPath = 8860;       // neither path nor operation
inline constexpr std::uint32_t kMsgSoapInvalidName = 8861;  // %1: the name that is no XML name
inline constexpr std::uint32_t kMsgSoapNoEnvelope = 8862;   // %1: the operation
inline constexpr std::uint32_t kMsgSoapNoOperation = 8863;  // an envelope to build without operation

}  // namespace NWebService
