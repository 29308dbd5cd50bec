// The stand-in host's formula engine.
#include <gtest/gtest.h>

#include <string>

#include "host/formulaengine.h"

namespace {

// Outcome of one compile-and-evaluate round. bCompiled is false both when the formula compiles to
// nothing and when compilation fails, and bCompileError tells these two apart.
struct SResult {
  bool bCompiled;
  bool bCompileError;
  bool bEvaluated;
  std::string sValue;  // the value, or the error text
};

// Compiles through the host and evaluates against a list of name=value entries separated by NULs
// and closed by an empty entry. It releases the compiled object before returning. The explicit
// length 16 keeps the embedded NULs, which constructing from the plain literal would cut at the
// first one.
SResult Evaluate(const std::string& sFormula,
                 const std::string& sNamed = std::string("A=alpha\0b=Beta\0\0", 16)) {
  CHostVariant vError;
  IFormula* p = NHost::pCompileFormula(sFormula.c_str(), &vError);
  // A null result means either nothing to compile or a compile error. The error variant decides
  // which, and its message becomes sValue.
  if (!p) return {false, vError.bIsError(), false, vError.sErrorMessage()};
  CHostVariant vResult;
  // Only a C pointer reaches the engine, so it finds the end of the list by the double NUL and not
  // by the string's size.
  bool bOk = p->bEvaluate(sNamed.c_str(), &vResult);
  p->Release();
  // On evaluation failure the error message takes the place of the value, so the asserts can print
  // it.
  return {true, false, bOk, bOk ? vResult.sText() : vResult.sErrorMessage()};
}

}  // namespace

TEST(FormulaEngine, Values) {
  const struct {
    const char* pszFormula;
    const char* pszValue;
  } kCases[] = {
      {"constant text", "constant text"},
      {"  =\"lit\"", "lit"},
      {"=\"say \"\"hi\"\"\"", "say \"hi\""},
      {"=\"tab\\there\\\\\"", "tab\there\\"},
      {"=12.50", "12.50"},
      {"=A & \"-\" & B", "alpha-Beta"},
      {"=a&b", "alphaBeta"},  // names in any case
      {"=upper(a) & LOWER(B)", "ALPHAbeta"},
      {"=URLENCODE(\"a b-c\")", "a%20b%2dc"},
      {"=PercentEncode(\"a b-c~\")", "a%20b-c~"},
      {"=BASE64(\"abc\")", "YWJj"},
      {"=HEX(CHAR(0) & CHAR(255))", "00ff"},
      {"=HEX(SHA256(\"abc\"))", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"=CONCAT(A, \"/\", (B & 1))", "alpha/Beta1"},
      {"=( ( \"nested\" ) )", "nested"},
  };
  for (const auto& c : kCases) {
    SResult r = Evaluate(c.pszFormula);
    ASSERT_TRUE(r.bCompiled && r.bEvaluated) << c.pszFormula << ": " << r.sValue;
    EXPECT_EQ(r.sValue, c.pszValue) << c.pszFormula;
  }
}

// RFC 4231 test case 2.
TEST(FormulaEngine, HmacSha256) {
  // The explicit length keeps the embedded NULs, so both entries and the closing empty entry reach
  // the engine.
  SResult r = Evaluate("=HEX(HMAC_SHA256(KEY, DATA))",
                       std::string("KEY=Jefe\0DATA=what do ya want for nothing?\0\0", 45));
  ASSERT_TRUE(r.bEvaluated) << r.sValue;
  EXPECT_EQ(r.sValue, "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  // A SHA-256 HMAC is 32 bytes. That is 10 full groups of 3 bytes plus 2 left over, so 11 groups
  // of 4 characters, 44 in all, with one '='.
  EXPECT_EQ(Evaluate("=BASE64(HMAC_SHA256(\"k\", \"\"))").sValue.size(), 44u);
}

TEST(FormulaEngine, NothingAndErrors) {
  // Empty, blank or bare '=' texts give no compiled object and leave the error variant without an
  // error.
  for (const char* psz : {"", "   ", "=", " =  "}) {
    SResult r = Evaluate(psz);
    EXPECT_FALSE(r.bCompiled) << psz;
    EXPECT_FALSE(r.bCompileError) << psz;  // compiles to nothing
  }
  for (const char* psz : {"=\"open", "=UPPER(\"a\"", "=NOFUNC(1)", "=UPPER(1, 2)", "=HMAC_SHA256(1)", "=A &",
                          "=A B", "=,", "=.", "=UPPER()"}) {
    SResult r = Evaluate(psz);
    EXPECT_FALSE(r.bCompiled) << psz;
    EXPECT_TRUE(r.bCompileError) << psz;
    // Every compile failure, whatever its cause, is expected to carry this text in its message.
    EXPECT_NE(r.sValue.find("formule invalide"), std::string::npos) << psz;
  }
  // An unknown name is not a compile error. It compiles and fails only at evaluation, with the
  // name in the error text.
  SResult unknown = Evaluate("=MISSING");
  EXPECT_TRUE(unknown.bCompiled);
  EXPECT_FALSE(unknown.bEvaluated);
  EXPECT_NE(unknown.sValue.find("MISSING"), std::string::npos);
  // CHAR(255) works above, so 256 is the first value out of range. Both it and a text argument
  // fail at evaluation, not at compile time.
  EXPECT_FALSE(Evaluate("=CHAR(256)").bEvaluated);
  EXPECT_FALSE(Evaluate("=CHAR(\"x\")").bEvaluated);
}

TEST(FormulaEngine, DeepNestingIsRefused) {
  // Both 500-deep forms must be refused at compile time, whether the depth comes from parentheses
  // or from nested calls.
  std::string s = "=" + std::string(500, '(') + "1" + std::string(500, ')');
  EXPECT_TRUE(Evaluate(s).bCompileError);
  std::string sCalls = "=";
  for (int i = 0; i < 500; ++i) sCalls += "UPPER(";
  sCalls += "1" + std::string(500, ')');
  EXPECT_TRUE(Evaluate(sCalls).bCompileError);
}
