// Encodings of document texts: conversion between code pages (0 = the host's
// ANSI code page), detection of a file's encoding, and the results recorded
// on the way.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "xml/xmlresults.h"

namespace NXml {

// Offsets are 32-bit; a text must stay below this size.
inline constexpr std::size_t kMaxDocumentSize = 0xFFFFFFF0u;

// Converts sIn from one code page to another. bLoss is set when a character
// had no form in the target ("?" written) or the input was invalid (U+FFFD
// written for a Unicode target). False when a code page is unknown.
bool bConvert(std::string_view svIn, std::uint32_t nFrom, std::uint32_t nTo, std::string& sOut, bool& bLoss);

// The name a code page has in the result list ("UTF-8", "windows-1252"...).
std::string sEncodingName(std::uint32_t nCodePage);

// Converts a text given in nCodePage (0 ANSI, 65001 UTF-8, any other Windows
// code page) to the document mode, recording the conversion.
void ConvertToMode(std::string& s, std::uint32_t nCodePage, bool bUtf8Mode, CResultList& results);

// The encoding named by the text's XML declaration alone; empty when none.
std::string_view svXmlDeclEncoding(std::string_view svText);

// The encoding named by the XML declaration or an HTML meta charset; empty
// when none.
std::string_view svDeclaredEncoding(std::string_view svText);

// Turns a file's bytes into document text: byte-order mark, NUL removal,
// declared encoding or UTF-8 detection, conversion to the mode.
void DecodeFileBytes(std::string& s, bool bUtf8Mode, CResultList& results);
// Turns the document text into the bytes written to a file: the declared
// encoding, else the mode's. Records the conversion and the write.
void EncodeFileBytes(std::string_view svText, bool bUtf8Mode, std::string& sOut, CResultList& results);

}  // namespace NXml
