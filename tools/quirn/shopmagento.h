// quirn shop magento: the Magento connector driven from the shell (called by
// quirn shop with the arguments after "magento").
#pragma once
#include <string>
#include <vector>

class InterfModule;

namespace NQuirn {

// Exit status 0 success, 1 failure, 2 usage.
int RunShopMagento(InterfModule* pModule, const std::vector<std::string>& aArgs);
// What quirn shop magento --help prints.
void PrintShopMagentoHelp();

}  // namespace NQuirn
