// Messages and error codes of the EBICS client. Every failure leaves an
// error-form value in the host's result variant: a code and a French text of
// the string table naming the failing step and, for toolkit failures, a
// fixed position number. Secrets (keys, PINs, transaction keys) never enter
// these texts.
#pragma once
#include <cstdint>
#include <string>

#include "webservice/hostvariant.h"

namespace NEbics {

inline constexpr std::uint32_t kErrEbics = 0x46002328;            // EBICS failure
inline constexpr std::uint32_t kErrEbicsNotAllowed = 0x46002329;  // order type refused for the user
inline constexpr std::uint32_t kErrGeneral = 0x2800001;           // failure with a plain text

// String-table numbers.
inline constexpr std::uint32_t kMsgUnexpected = 8568;       // %1 toolkit text, %2 function, %3!d! position
inline constexpr std::uint32_t kMsgServerCode = 8569;       // %1!d! code, %2 report text, %3 function
inline constexpr std::uint32_t kMsgBadResponse = 8570;      // %1 function
inline constexpr std::uint32_t kMsgNotAllowed = 8573;       // %1!d! code, %2 report text, %3 function
inline constexpr std::uint32_t kMsgBadSignatureKey = 8591;  // as 8568
// Messages of our own for the checks the client adds.
inline constexpr std::uint32_t kMsgBadHostId = 8592;         // %1 HostID
inline constexpr std::uint32_t kMsgBadVersion = 8593;        // %1 version text
inline constexpr std::uint32_t kMsgBadKeyFileName = 8594;    // %1 file name
inline constexpr std::uint32_t kMsgBankKeyMismatch = 8595;   // %1 key version, %2 digest received
inline constexpr std::uint32_t kMsgFulNeedsBtu = 8596;       // FUL asked under H005
inline constexpr std::uint32_t kMsgDownloadTooLarge = 8597;  // %1 limit in bytes
inline constexpr std::uint32_t kMsgTooManySegments = 8598;   // %1!d! announced count
inline constexpr std::uint32_t kMsgNoBankEncryptionKey = 8599;
inline constexpr std::uint32_t kMsgFileError = 8590;           // %1 file name, %2 system error text
inline constexpr std::uint32_t kMsgDataNotStored = 8580;       // %1 the host's reason
inline constexpr std::uint32_t kMsgReceiptUnconfirmed = 8581;  // %1 the receipt's error
inline constexpr std::uint32_t kMsgMayBeAccepted = 8582;       // %1 the last segment's error
inline constexpr std::uint32_t kMsgNoUploadData = 8583;
inline constexpr std::uint32_t kMsgUploadDataForm = 8584;
inline constexpr std::uint32_t kMsgOrderIdFile = 8585;     // %1 file name, %2 reason
inline constexpr std::uint32_t kMsgKeyPairPending = 8586;  // %1 folder, %2 reason
inline constexpr std::uint32_t kMsgBadPartnerId = 8587;    // %1 PartnerID

// 8568 / 8591: toolkit failure at a fixed position of a function.
void SetToolkitError(CHostVariant& vResult, std::uint32_t nMessage, const std::string& sToolkitText,
                     const char* pszFunction, int nPosition);
// 8569 / 8573 after a return code of 40000 or more.
void SetServerCodeError(CHostVariant& vResult, std::uint32_t nMessage, long nCode, const std::string& sReport,
                        const char* pszFunction);
// 8570: the bank's answer is not what EBICS prescribes.
void SetFormatError(CHostVariant& vResult, const char* pszFunction);
// Any other message of the table with up to two inserts.
void SetMessageError(CHostVariant& vResult, std::uint32_t nMessage, const std::string& s1 = "",
                     const std::string& s2 = "");

// The EBICS name of a return code, or null when the client does not know it.
const char* pszReturnCodeName(long nCode);

// The host's formatters fill two inserts; a third is put in here.
std::string FormatThreeInserts(std::uint32_t nMessage, const std::string& s1, const std::string& s2,
                               const std::string& s3, const char* pszThirdToken, bool bThirdIsLast);

}  // namespace NEbics
