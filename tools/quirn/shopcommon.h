// What quirn shop prestashop and quirn shop magento share: the connection
// options, the key read from a file or a setting, text between the terminal
// (UTF-8) and the module (the host's code page), and how a result prints.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "quirn/released.h"
#include "quirn/transportoptions.h"
#include "webservice/ecommerce.h"

namespace NQuirnShop {

using PShop = NQuirn::PReleased<IClientWebSrvECommerce>;

// --ca-file (or --cafile), --timeout SECONDS and --trace FILE at aArgs[i]:
// 1 taken (i advanced past the value), 0 not one of them, -1 a usage error
// with the reason in sError.
int nParseShopConnectionOption(const std::vector<std::string>& aArgs, std::size_t& i,
                               NQuirn::SConnectionOptions& c, std::string& sError);

// The key from sKeyFile when given, else from the setting; blanks around it
// dropped. False with the reason in sError when the file cannot be read.
bool bReadShopKey(const std::string& sKeyFile, const char* pszSetting, std::string& sKey,
                  std::string& sError);

std::string sTrim(const std::string& s);

// The module speaks the host's code page; the terminal and files UTF-8.
std::string ToHost(const std::string& s);
std::string FromHost(const std::string& s);

// A list one item a line, a text with its final line break; a boolean
// prints as "true" or "false" when bPrintBool, else as nothing.
std::string ResultText(const CHostVariant& v, bool bPrintBool);

}  // namespace NQuirnShop
