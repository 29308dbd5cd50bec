// Codes and string-table numbers of the OAuth 1.0a and OAuth 2 classes
// (texts in resources/messages/oauth.tsv).
#pragma once
#include <cstdint>

namespace NWWW {

// The user's authorization could not be asked or waited for (listener,
// browser, time-out, socket failures); text 8270 around the reason.
inline constexpr std::uint32_t kErrOAuthInteraction = 0x462017D4;
// The browser's redirect carried a failure (state, provider error, parse).
inline constexpr std::uint32_t kErrOAuthRedirect = 0x462017D5;
// A token answer of an unsupported type or that does not parse.
inline constexpr std::uint32_t kErrOAuthTokenAnswer = 0x462017D6;
// Anything else of the OAuth flows (general failure with a text).
inline constexpr std::uint32_t kErrOAuthGeneral = 0x2800001;

inline constexpr std::uint32_t kMsgOAuthThanks = 8267;          // result page title on success
inline constexpr std::uint32_t kMsgOAuthErrorTitle = 8268;      // result page title on failure
inline constexpr std::uint32_t kMsgOAuthInteraction = 8270;     // %1: the reason
inline constexpr std::uint32_t kMsgOAuthRedirectFailed = 8271;  // %1: the parser's text
inline constexpr std::uint32_t kMsgOAuthTimeout = 8272;         // the user took too long
inline constexpr std::uint32_t kMsgOAuthNoBrowser = 8273;       // the host cannot open a browser
inline constexpr std::uint32_t kMsgOAuthNoState = 8274;         // %1: why no state could be made
inline constexpr std::uint32_t kMsgOAuthBadMimeType = 8275;     // %1: the content type
inline constexpr std::uint32_t kMsgOAuthMalformed = 8276;       // %1: the content type
inline constexpr std::uint32_t kMsgOAuthStateDiffers = 8820;    // the redirect's state is not ours
inline constexpr std::uint32_t kMsgOAuthProviderError = 8821;   // %1: the provider's error code
inline constexpr std::uint32_t kMsgOAuth1NoForm = 8822;         // %1: the URL that answered
inline constexpr std::uint32_t kMsgOAuthTokenRefused = 8824;    // %1: status line, %2: provider's reason
inline constexpr std::uint32_t kMsgOAuthNoTokenEndpoint = 8825;
inline constexpr std::uint32_t kMsgOAuthNoAccessToken = 8826;
inline constexpr std::uint32_t kMsgOAuthNoRedirect = 8827;  // the redirect carried neither code nor error
inline constexpr std::uint32_t kMsgOAuthAuthorized = 8828;  // result page text on success

}  // namespace NWWW
