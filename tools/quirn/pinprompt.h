// Asks for a secret on the controlling terminal without echoing it.
#pragma once
#include <string>

namespace NQuirn {

// False when there is no terminal or the input ends first.
bool bPromptSecret(const char* pszPrompt, std::string& sSecret);

}  // namespace NQuirn
