// Prints the settings catalogue, one setting a line: identifier, name, form,
// default and meaning, separated by tabs. docsync.py turns it into the host
// guide's table and checks the setting literals of src/ against it.
#include <cstdio>

#include "hostbridge/settingnames.h"

int main() {
  for (const NSettings::SSetting& s : NSettings::kAll) {
    const char* pszForm = s.eForm == NSettings::EForm::Number ? "number"
                          : s.eForm == NSettings::EForm::Text ? "text"
                                                              : "environment";
    std::printf("%s\t%s\t%s\t%s\t%s\n", s.pszId, s.pszName, pszForm, s.pszDefault, s.pszMeaning);
  }
  return 0;
}
