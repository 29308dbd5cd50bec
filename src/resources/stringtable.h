// The module's string table as the host reads it: message texts by number, in
// the host's ANSI code page, with CR LF line ends.
#pragma once
#include <cstdint>

#include "webservice/hostinterfaces.h"

namespace NResources {

// The text of message nNumber, or null when the table has no such number. The
// text is converted once and cached: the pointer stays valid while the module
// is loaded. Safe from any thread.
const char* pszLoadString(std::uint32_t nNumber);
// The UTF-8 source text, or null.
const char* pszMessageUtf8(std::uint32_t nNumber);

// Host flag bit 12: loaded texts name the product "KELD Builder" in place of
// "QUIRN". Set while the module registers, before any text is loaded.
void SetReplaceProductName(bool bReplace);

// The handle under which the host reaches these texts.
const SModuleResources* pModuleResources();

}  // namespace NResources
