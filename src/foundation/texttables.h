// Windows-1252 byte maps: accent stripping and case. Built at compile time from
// the ranges they are defined by.
#pragma once
#include <array>
#include <cstdint>

namespace NText::NTables {

using ByteMap = std::array<unsigned char, 256>;

// Every map starts from the identity, so bytes no range touches map to themselves.
constexpr ByteMap Identity() {
  ByteMap m{};
  for (int i = 0; i < 256; ++i) m[i] = static_cast<unsigned char>(i);
  return m;
}

// Both ends of the range are included.
constexpr void MapRange(ByteMap& m, int nFrom, int nTo, char cTarget) {
  for (int i = nFrom; i <= nTo; ++i) m[i] = static_cast<unsigned char>(cTarget);
}

// Accented letters to their base letter; Æ, Ð, ×, Þ, ß, æ, ð, ÷, þ stay.
constexpr ByteMap MakeAccentMap() {
  ByteMap m = Identity();
  MapRange(m, 0xC0, 0xC5, 'A');
  MapRange(m, 0xC7, 0xC7, 'C');
  MapRange(m, 0xC8, 0xCB, 'E');
  MapRange(m, 0xCC, 0xCF, 'I');
  MapRange(m, 0xD1, 0xD1, 'N');
  MapRange(m, 0xD2, 0xD6, 'O');
  MapRange(m, 0xD8, 0xD8, 'O');
  MapRange(m, 0xD9, 0xDC, 'U');
  MapRange(m, 0xDD, 0xDD, 'Y');
  MapRange(m, 0xE0, 0xE5, 'a');
  MapRange(m, 0xE7, 0xE7, 'c');
  MapRange(m, 0xE8, 0xEB, 'e');
  MapRange(m, 0xEC, 0xEF, 'i');
  MapRange(m, 0xF1, 0xF1, 'n');
  MapRange(m, 0xF2, 0xF6, 'o');
  MapRange(m, 0xF8, 0xF8, 'o');
  MapRange(m, 0xF9, 0xFC, 'u');
  MapRange(m, 0xFD, 0xFD, 'y');
  MapRange(m, 0xFF, 0xFF, 'y');
  // Outside the 0xC0-0xFF block only single bytes are remapped, and 0xA0 becomes a plain space.
  MapRange(m, 0x8A, 0x8A, 'S');
  MapRange(m, 0x8E, 0x8E, 'Z');
  MapRange(m, 0x9A, 0x9A, 's');
  MapRange(m, 0x9E, 0x9E, 'z');
  MapRange(m, 0x9F, 0x9F, 'Y');
  MapRange(m, 0xA0, 0xA0, ' ');
  return m;
}

constexpr ByteMap MakeUpperMap() {
  ByteMap m = Identity();
  for (int i = 'a'; i <= 'z'; ++i) m[i] = static_cast<unsigned char>(i - 0x20);
  // Each byte in 0xE0-0xFE moves down 0x20 except 0xF7, so 0xE9 becomes 0xC9, as the assertion
  // below checks.
  for (int i = 0xE0; i <= 0xFE; ++i) {
    if (i != 0xF7) m[i] = static_cast<unsigned char>(i - 0x20);
  }
  // These single pairs are mirrored in MakeLowerMap, so that upper then lower returns the original
  // byte.
  m[0x9A] = 0x8A;
  m[0x9C] = 0x8C;
  m[0x9E] = 0x8E;
  // 0xFF maps below the block to 0x9F, the value the assertion expects.
  m[0xFF] = 0x9F;
  return m;
}

constexpr ByteMap MakeLowerMap() {
  ByteMap m = Identity();
  for (int i = 'A'; i <= 'Z'; ++i) m[i] = static_cast<unsigned char>(i + 0x20);
  // 0xD7 stays, mirroring the 0xF7 exception of the upper map.
  for (int i = 0xC0; i <= 0xDE; ++i) {
    if (i != 0xD7) m[i] = static_cast<unsigned char>(i + 0x20);
  }
  m[0x8A] = 0x9A;
  m[0x8C] = 0x9C;
  m[0x8E] = 0x9E;
  m[0x9F] = 0xFF;
  return m;
}

// Computed at compile time; inline constexpr gives every including file the same table.
inline constexpr ByteMap kAccent = MakeAccentMap();
inline constexpr ByteMap kUpper = MakeUpperMap();
inline constexpr ByteMap kLower = MakeLowerMap();

// Samples checked at compile time, so an edit to a range that changes them stops the build.
static_assert(kAccent[0xE9] == 'e' && kAccent[0xC6] == 0xC6 && kAccent[0xA0] == ' ');
static_assert(kUpper[0xE9] == 0xC9 && kUpper[0xF7] == 0xF7 && kUpper[0xFF] == 0x9F);

}  // namespace NText::NTables
