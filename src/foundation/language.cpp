// ISO 639-1 names of Windows primary language ids.
#include "foundation/system.h"

namespace NSystem {
namespace {

struct SLanguage {
  std::uint16_t nPrimary;
  const char* pszIso;
};

// The search is linear, so entries need not be in order (0x6E comes before 0x52).
constexpr SLanguage kLanguages[] = {
    {0x01, "ar"}, {0x02, "bg"}, {0x03, "ca"}, {0x04, "zh"}, {0x05, "cs"}, {0x06, "da"}, {0x07, "de"},
    {0x08, "el"}, {0x09, "en"}, {0x0A, "es"}, {0x0B, "fi"}, {0x0C, "fr"}, {0x0D, "he"}, {0x0E, "hu"},
    {0x0F, "is"}, {0x10, "it"}, {0x11, "ja"}, {0x12, "ko"}, {0x13, "nl"}, {0x14, "no"}, {0x15, "pl"},
    {0x16, "pt"}, {0x17, "rm"}, {0x18, "ro"}, {0x19, "ru"}, {0x1A, "hr"}, {0x1B, "sk"}, {0x1C, "sq"},
    {0x1D, "sv"}, {0x1E, "th"}, {0x1F, "tr"}, {0x20, "ur"}, {0x21, "id"}, {0x22, "uk"}, {0x23, "be"},
    {0x24, "sl"}, {0x25, "et"}, {0x26, "lv"}, {0x27, "lt"}, {0x29, "fa"}, {0x2A, "vi"}, {0x2B, "hy"},
    {0x2C, "az"}, {0x2D, "eu"}, {0x2F, "mk"}, {0x36, "af"}, {0x37, "ka"}, {0x38, "fo"}, {0x39, "hi"},
    {0x3A, "mt"}, {0x3C, "ga"}, {0x3E, "ms"}, {0x3F, "kk"}, {0x41, "sw"}, {0x43, "uz"}, {0x45, "bn"},
    {0x49, "ta"}, {0x4A, "te"}, {0x56, "gl"}, {0x6E, "lb"}, {0x52, "cy"},
};

}  // namespace

// Only the low 10 bits, the primary language, are compared. 0x040C and 0x0C0C both give "fr",
// 0x0809 gives "en", and an unlisted id gives "".
std::string LanguageCode(std::uint32_t nLanguageId) {
  const std::uint32_t nPrimary = nLanguageId & 0x3FF;
  for (const auto& e : kLanguages) {
    if (e.nPrimary == nPrimary) return e.pszIso;
  }
  return {};
}

}  // namespace NSystem
