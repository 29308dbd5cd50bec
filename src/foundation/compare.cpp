// Text comparison by the Windows-1252 tables, independent of any locale.
#include "foundation/texttables.h"
#include "foundation/textutil.h"

namespace NText {

unsigned char StripAccent(unsigned char c) { return NTables::kAccent[c]; }
unsigned char UpperCase(unsigned char c) { return NTables::kUpper[c]; }
unsigned char LowerCase(unsigned char c) { return NTables::kLower[c]; }

// Each byte is folded to a key and compared as unsigned, so bytes of 128 or more sort after ASCII.
// When one string is a prefix of the other, the shorter sorts first. For example, "abc" against
// "ABCD" with kCompareIgnoreCase matches three keys and then returns -1 on length.
int CompareText(std::string_view a, std::string_view b, std::uint32_t dwFlags) {
  const bool bCase = (dwFlags & kCompareIgnoreCase) != 0;
  // The bit of value 2 turns on accent folding.
  const bool bAccent = (dwFlags & 2) != 0;
  auto key = [&](char ch) {
    auto c = static_cast<unsigned char>(ch);
    // The accent is stripped before upper-casing, so the upper-case table sees the stripped byte.
    if (bAccent) c = NTables::kAccent[c];
    if (bCase) c = NTables::kUpper[c];
    return c;
  };
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char ca = key(a[i]);
    unsigned char cb = key(b[i]);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// Strings of different lengths never compare equal, so the size test returns false before any byte
// is folded.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareText(a, b, kCompareIgnoreCase) == 0;
}

bool EqualsNoCaseNoAccent(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareText(a, b, kCompareIgnoreCaseAndAccents) == 0;
}

void ToUpperInPlace(std::string& s) {
  for (char& c : s) c = static_cast<char>(NTables::kUpper[static_cast<unsigned char>(c)]);
}

void ToLowerInPlace(std::string& s) {
  for (char& c : s) c = static_cast<char>(NTables::kLower[static_cast<unsigned char>(c)]);
}

}  // namespace NText
