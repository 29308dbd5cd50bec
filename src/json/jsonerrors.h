// Error codes of the JSON document and the string-table numbers of their texts.
#pragma once
#include <cstdint>

namespace NJSON {

// Codes left in the document's last error.
inline constexpr std::uint32_t kErrPath = 0xE80041B;  // path syntax, not found or ambiguous
inline constexpr std::uint32_t kErrCursor =
    0xE80041D;  // no document, node or container; wrong kind; bad index
inline constexpr std::uint32_t kErrNoRoot = 0xE80041E;      // writing without a root
inline constexpr std::uint32_t kErrNotFound = 0xE800422;    // named member not found
inline constexpr std::uint32_t kErrNoChildren = 0xE800423;  // container without children
inline constexpr std::uint32_t kErrParse = 0xE800424;       // text is not JSON (the lenient kind)

// Message numbers. Parts of one error are joined by "\r\n".
inline constexpr std::uint32_t kMsgPathSyntax = 8286;
inline constexpr std::uint32_t kMsgPathNoMatch = 8288;
inline constexpr std::uint32_t kMsgNoDocument = 8289;
inline constexpr std::uint32_t kMsgNoRootToWrite = 8290;
inline constexpr std::uint32_t kMsgNoCurrentNode = 8291;
inline constexpr std::uint32_t kMsgIndexOutOfRange = 8293;  // %1 index, %2 container name
inline constexpr std::uint32_t kMsgMemberNotIn = 8294;      // %1 name, %2 container name
inline constexpr std::uint32_t kMsgIntoElem = 8295;
inline constexpr std::uint32_t kMsgOutOfElem = 8296;
inline constexpr std::uint32_t kMsgNotContainer = 8297;
inline constexpr std::uint32_t kMsgResetChildPos = 8298;  // also: container without children
inline constexpr std::uint32_t kMsgGoToChild = 8299;
inline constexpr std::uint32_t kMsgFindElem = 8300;         // %1 name
inline constexpr std::uint32_t kMsgParseUnexpected = 8301;  // reasons appended to 8308
inline constexpr std::uint32_t kMsgParseBadString = 8302;
inline constexpr std::uint32_t kMsgParseTruncated = 8303;
inline constexpr std::uint32_t kMsgWrite = 8304;
inline constexpr std::uint32_t kMsgParseMismatch = 8305;
inline constexpr std::uint32_t kMsgPath = 8306;          // %1 path
inline constexpr std::uint32_t kMsgParseTooDeep = 8307;  // %1 limit
inline constexpr std::uint32_t kMsgParse = 8308;         // %1 offset, %2 excerpt

}  // namespace NJSON
