// The stand-in host's message formatters: the text of a string-table number
// from the module's resources, with up to two values inserted.
#pragma once
#include <cstdint>
#include <string>

#include "webservice/hostinterfaces.h"

namespace NHost {

// The resources the formatters read (set when the module registers).
void SetFormatterResources(const SModuleResources* pResources);
const SModuleResources* pFormatterResources();

void FormatMessage(std::string* pOut, std::uint32_t nNumber, const CHostVariant* pV1,
                   const CHostVariant* pV2);
void FormatMessageText(std::string* pOut, std::uint32_t nNumber, const char* psz1, const char* psz2);

}  // namespace NHost
