/*
 * Checks NText::FormatMessageInserts, which replaces %1 and %2 in a pattern by two values,
 * optionally through a printf-style conversion written between '!' marks. A missing value inserts
 * empty text, or 0 for a numeric conversion, and %% yields one percent sign. Malformed or refused
 * inserts are copied through unchanged. Text arguments are read as numbers when a numeric
 * conversion asks for one.
 */
#include <gtest/gtest.h>

#include "foundation/messageformat.h"
#include "webservice/hostvariant.h"

using NText::FormatMessageInserts;

TEST(MessageFormat, InsertsAndConversions) {
  CHostVariant vText("serveur");
  CHostVariant vNeg = CHostVariant::FromInt64(-5);
  CHostVariant vBig = CHostVariant::FromUInt64(0x1122334455667788ull);
  CHostVariant vDouble;
  vDouble.SetDouble(3.14159);
  struct {
    const char* pszPattern;
    const CHostVariant* v1;
    const CHostVariant* v2;
    const char* pszOut;
  } const cases[] = {
      {"Erreur %1 sur %2.", &vText, &vNeg, "Erreur serveur sur -5."},
      {"%2%1", &vText, &vNeg, "-5serveur"},
      {"code %1!d!", &vNeg, nullptr, "code -5"},
      {"code %1!u!", &vNeg, nullptr, "code 4294967291"},  // 32-bit without I64
      {"%1!I64u!", &vBig, nullptr, "1234605616436508552"},
      {"%1!I64x!", &vBig, nullptr, "1122334455667788"},
      {"%1!x!", &vBig, nullptr, "55667788"},
      {"0x%1!08X!", &vNeg, nullptr, "0xFFFFFFFB"},
      {"%1!-6s!|", &vText, nullptr, "serveur|"},
      {"[%1!10s!]", &vText, nullptr, "[   serveur]"},
      {"%1!.2f!", &vDouble, nullptr, "3.14"},
      {"%1!lld!", &vNeg, nullptr, "-5"},
      {"%1!c!", &vNeg, nullptr, "\xFB"},
      {"100%% s\xFBr", nullptr, nullptr, "100% s\xFBr"},
      {"absent %1 et %2!d!", nullptr, nullptr, "absent  et 0"},
  };
  // Without I64 the integer is cut to 32 bits, so 0x1122334455667788 prints as 55667788, and -5
  // through !c! gives its low byte 0xFB. A width narrower than the text, such as 6 for the seven
  // letters of serveur, adds no padding.
  for (const auto& c : cases)
    EXPECT_EQ(FormatMessageInserts(c.pszPattern, c.v1, c.v2), c.pszOut) << c.pszPattern;
}

TEST(MessageFormat, MalformedInsertsAreCopied) {
  CHostVariant v1("A"), v2("B");
  struct {
    const char* pszPattern;
    const char* pszOut;
  } const cases[] = {
      {"%", "%"},
      {"50%", "50%"},
      {"%3 %0 %99", "%3 %0 %99"},
      {"%12", "%12"},
      {"%1!d", "%1!d"},  // no closing "!"
      {"%1!!", "%1!!"},
      {"%1!n!", "%1!n!"},    // %n would write to memory
      {"%1!*d!", "%1!*d!"},  // width from the argument list
      {"%1!d%s!", "%1!d%s!"},
      {"%1!99999d!", "%1!99999d!"},
      {"%1!.99999f!", "%1!.99999f!"},
      {"%1!I64!", "%1!I64!"},
      {"%x%", "%x%"},
      {"%2!s!%1", "BA"},
  };
  // Each of these is copied whole: inserts other than %1 or %2 (%12 included), unterminated or
  // empty conversions, %n, widths taken from arguments, huge widths or precisions, and I64 with no
  // type letter.
  for (const auto& c : cases)
    EXPECT_EQ(FormatMessageInserts(c.pszPattern, &v1, &v2), c.pszOut) << c.pszPattern;
}

TEST(MessageFormat, TextValues) {
  EXPECT_EQ(FormatMessageInserts(std::string("Fichier %1 (%2!d! octets)"), "a.txt", "42"),
            "Fichier a.txt (42 octets)");
  // The text 0x1F is read as hexadecimal and printed as 1f, and on the next line abc reads as 0.
  EXPECT_EQ(FormatMessageInserts(std::string("%1!x! %2!d!"), "0x1F", "-7"), "1f -7");
  EXPECT_EQ(FormatMessageInserts(std::string("%1!d!/%2"), "abc", nullptr), "0/");
  // 2.25 at one decimal gives 2.2, not 2.3.
  EXPECT_EQ(FormatMessageInserts(std::string("%1!.1f!"), "2.25", nullptr), "2.2");
  CHostVariant vError;
  // An error value inserts its message text, not its code.
  vError.SetError(0x2800001, "panne");
  EXPECT_EQ(FormatMessageInserts(std::string("[%1]"), &vError, nullptr), "[panne]");
}
