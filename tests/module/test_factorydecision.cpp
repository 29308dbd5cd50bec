#include <gtest/gtest.h>

#include "module/factorydecision.h"

using NModule::EClientClass;

namespace {

enum class EForm { kNull, kEmpty, kText, kUInt, kDouble, kError };

struct SCase {
  const char* pszWhy;
  EForm eForm;
  const char* pszText;
  std::uint64_t n;
  EClientClass eClass;
  std::uint32_t nMethod;
  int nSecure;  // -1: left alone
};

constexpr SCase kCases[] = {
    {"no variant", EForm::kNull, nullptr, 0, EClientClass::kWSRest, 1, -1},
    {"empty variant", EForm::kEmpty, nullptr, 0, EClientClass::kWSRest, 1, -1},
    {"integer SOAP", EForm::kUInt, nullptr, 16007, EClientClass::kWSSoap, 1, -1},
    {"integer REST POST", EForm::kUInt, nullptr, 16006, EClientClass::kWSRest, 4, -1},
    {"other integer", EForm::kUInt, nullptr, 7, EClientClass::kWSRest, 1, -1},
    {"text number first", EForm::kText, "16007", 0, EClientClass::kWSSoap, 1, -1},
    {"hex text number", EForm::kText, "0x3E86", 0, EClientClass::kWSRest, 4, -1},
    {"soap lower case, https", EForm::kText, "soap;https", 0, EClientClass::kWSSoap, 1, 1},
    {"PATCH over http", EForm::kText, "PATCH;HTTP", 0, EClientClass::kWSRest, 256, 0},
    {"no method name", EForm::kText, "FETCH;HTTPS", 0, EClientClass::kWSRest, 1, 1},
    {"method alone", EForm::kText, "delete", 0, EClientClass::kWSRest, 32, 0},
    {"third field ignored", EForm::kText, "GET;HTTPS;x", 0, EClientClass::kWSRest, 2, 1},
    {"empty text", EForm::kText, "", 0, EClientClass::kWSRest, 1, 0},
    {"double has a text form", EForm::kDouble, nullptr, 0, EClientClass::kWSRest, 1, 0},
    {"error form has none", EForm::kError, nullptr, 0, EClientClass::kWSRest, 1, -1},
};

CHostVariant MakeVariant(const SCase& c) {
  CHostVariant v;
  switch (c.eForm) {
    case EForm::kText:
      v.SetText(c.pszText);
      break;
    case EForm::kUInt:
      v.SetUInt32(static_cast<std::uint32_t>(c.n));
      break;
    case EForm::kDouble:
      v.SetDouble(1.5);
      break;
    case EForm::kError:
      v.SetError(1, "x");
      break;
    default:
      break;
  }
  return v;
}

}  // namespace

TEST(FactoryDecision, WebServiceKindTable) {
  for (const SCase& c : kCases) {
    CHostVariant v = MakeVariant(c);
    NModule::SFactoryDecision d = NModule::DecideWebServiceKind(c.eForm == EForm::kNull ? nullptr : &v);
    EXPECT_EQ(d.eClass, c.eClass) << c.pszWhy;
    EXPECT_EQ(d.nMethod, c.nMethod) << c.pszWhy;
    EXPECT_EQ(d.oSecure.has_value(), c.nSecure >= 0) << c.pszWhy;
    if (d.oSecure && c.nSecure >= 0) {
      EXPECT_EQ(*d.oSecure, c.nSecure == 1) << c.pszWhy;
    }
  }
}

TEST(FactoryDecision, NumericTextIsConvertedInPlace) {
  CHostVariant v("16007");
  NModule::DecideWebServiceKind(&v);
  EXPECT_EQ(v.nTag(), HV_UINT64);
}

TEST(FactoryDecision, GoogleParameterSplit) {
  struct {
    const char* pszParam;
    const char* pszKey;
    bool bBuiltIn, bApiKey;
  } cases[] = {
      {"APIKEY;IPKELD", "IPKELD", true, true},
      {"apikey;IPKELD", "IPKELD", false, true},  // the substitution test keeps case
      {"APIKEY;ipkeld", "ipkeld", false, true},
      {"APIKEY;AIzaXYZ", "AIzaXYZ", false, true},
      {"OAUTH;token", "token", false, false},
      {"APIKEY", "", false, true},
      {nullptr, "", false, false},
  };
  for (const auto& c : cases) {
    NModule::SGoogleKeyRequest r = NModule::SplitGoogleParam(c.pszParam);
    const char* pszWhy = c.pszParam ? c.pszParam : "(null)";
    EXPECT_EQ(r.sKey, c.pszKey) << pszWhy;
    EXPECT_EQ(r.bUseBuiltInKey, c.bBuiltIn) << pszWhy;
    EXPECT_EQ(r.bApiKey, c.bApiKey) << pszWhy;
  }
}

TEST(FactoryDecision, ECommerceParameter) {
  EXPECT_EQ(NModule::DecideECommerceKind(1), EClientClass::kMagento);
  EXPECT_EQ(NModule::DecideECommerceKind(2), EClientClass::kPrestashop);
  EXPECT_FALSE(NModule::DecideECommerceKind(0).has_value());
  EXPECT_FALSE(NModule::DecideECommerceKind(3).has_value());
  EXPECT_TRUE(NModule::bECommerceSystemSupported());
}

TEST(FactoryDecision, MethodTableBothWays) {
  for (const NHostBridge::SHttpMethod& m : NHostBridge::kHttpMethods) {
    EXPECT_EQ(NHostBridge::nMethodCode(m.sName), m.nCode);
    EXPECT_EQ(NHostBridge::sMethodName(m.nCode), m.sName);
  }
  EXPECT_EQ(NHostBridge::nMethodCode("options"), 1024u);
  EXPECT_EQ(NHostBridge::nMethodCode("GETS"), NHostBridge::kMethodNotSet);
  EXPECT_EQ(NHostBridge::sMethodName(6), "");
}
