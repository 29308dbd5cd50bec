// The SOAP envelope document: creation in both versions, operations added
// and filled, names refused, envelopes loaded with their remembered
// positions, faults written and read.
#include <gtest/gtest.h>

#include <string>

#include "webservice/soap.h"

using NWebService::CSoap;
using NWebService::ESoapError;
using NWebService::ESoapVersion;
using NWebService::SSoapFault;
using NWebService::TSoapValues;

namespace {

// The two envelope namespaces the tests write into texts; a loaded envelope's version is decided
// by which one its root's prefix is bound to.
const std::string kEnv11 = "http://schemas.xmlsoap.org/soap/envelope/";
const std::string kEnv12 = "http://www.w3.org/2003/05/soap-envelope";

std::string sTagAt(CSoap& soap, const std::string& sName) {
  if (!soap.RestorePosition(sName)) return "<none>";
  return soap.GetTagName(soap.nGetMainPos());
}

// Each pair is assigned through operator[], so a name given twice keeps its later value.
TSoapValues Values(std::initializer_list<std::pair<const char*, const char*>> a) {
  TSoapValues m;
  for (const auto& [n, v] : a) m[n] = CHostVariant(std::string(v));
  return m;
}

}  // namespace

// Charset 2 with the default version gives a SOAP 1.1 envelope declared as utf-8. A line break
// follows the declaration and the root's start tag, and the state reports envelope and body but no
// header.
TEST(SoapEnvelope, CreatedEnvelopeNamesItsCharsetVersionAndParts) {
  CSoap soap;
  soap.CreateEnvelope(2);
  EXPECT_EQ(
      soap.sGetText(),
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
      "<env:Envelope xmlns:env=\"" +
          kEnv11 +
          "\" xmlns:xml=\"http://www.w3.org/XML/1998/namespace\">\r\n<env:Body></env:Body></env:Envelope>");
  EXPECT_EQ(soap.eVersion(), ESoapVersion::k11);
  EXPECT_EQ(soap.dwState(), NWebService::kSoapEnvelopeKnown | NWebService::kSoapBodyKnown);
  // "s-enveloppe" is the name the envelope is remembered under, spelled as the code spells it.
  EXPECT_EQ(sTagAt(soap, "s-enveloppe"), "env:Envelope");
  EXPECT_EQ(sTagAt(soap, "s-body"), "env:Body");

  struct {
    int nCharset;
    const char* pszName;
  } charsets[] = {{0, "iso-8859-1"},    {1, "us_ascii"},      {3, "utf-7"},      {4, "iso-8859-1"},
                  {5, "unicode-utf-8"}, {6, "unicode-utf-7"}, {7, "iso-8859-1"}, {-1, "iso-8859-1"}};
  // Each call rebuilds the whole text, so the encoding always starts at offset 20, just after
  // `<?xml version="1.0" ` (5 + 1 + 13 + 1 = 20 characters). Codes 0, 4, 7 and -1 all expect
  // iso-8859-1.
  for (const auto& c : charsets) {
    soap.CreateEnvelope(c.nCharset);
    EXPECT_EQ(soap.sGetText().find(std::string("encoding=\"") + c.pszName + "\""), 20u) << c.nCharset;
  }

  // The same object is reused; the second creation replaces the 1.1 envelope rather than adding to
  // it.
  soap.CreateEnvelope(2, ESoapVersion::k12);
  EXPECT_NE(soap.sGetText().find("xmlns:env=\"" + kEnv12 + "\""), std::string::npos);
  EXPECT_EQ(soap.eVersion(), ESoapVersion::k12);
  // A created envelope reads back as one.
  CSoap again;
  // A fresh document reads the version from the namespace and keeps the prefix the creator chose.
  ASSERT_TRUE(again.bLoad(soap.sGetText()));
  EXPECT_EQ(again.eVersion(), ESoapVersion::k12);
  EXPECT_EQ(again.sEnvelopePrefix(), "env");
}

TEST(SoapEnvelope, HeaderGoesBeforeTheBody) {
  CSoap soap;
  soap.CreateEnvelope(2);
  // The header is inserted before the body, followed by its own line break.
  ASSERT_TRUE(soap.AddHeader());
  EXPECT_NE(soap.sGetText().find("<env:Header></env:Header>\r\n<env:Body></env:Body>"), std::string::npos);
  EXPECT_EQ(sTagAt(soap, "s-header"), "env:Header");
  EXPECT_TRUE(soap.dwState() & NWebService::kSoapHeaderPresent);
  // The body stays where it was remembered.
  EXPECT_EQ(sTagAt(soap, "s-body"), "env:Body");
}

TEST(SoapEnvelope, OperationTakesItsNamespaceAndParametersInNameOrder) {
  CSoap soap;
  soap.CreateEnvelope(2);
  // The parameters are given b first and come out a first. "<" and "&" in values are escaped, and
  // the operation takes the prefix "ser" for the namespace passed first.
  ASSERT_TRUE(soap.bAddOperation("http://calc.example", "add", Values({{"b", "2 < 3 & 4"}, {"a", "1"}}), ""));
  EXPECT_NE(soap.sGetText().find("xmlns:ser=\"http://calc.example\""), std::string::npos);
  EXPECT_NE(soap.sGetText().find("<ser:add>\r\n<a>1</a>\r\n<b>2 &lt; 3 &amp; 4</b></ser:add></env:Body>"),
            std::string::npos)
      << soap.sGetText();
  EXPECT_EQ(soap.sOperationNamespace(), "http://calc.example");
  // A second operation in another namespace rebinds the prefix on the envelope.
  ASSERT_TRUE(soap.bAddOperation("http://calc.example", "sub", {}, "urn:other"));
  EXPECT_NE(soap.sGetText().find("xmlns:ser=\"urn:other\""), std::string::npos);
  EXPECT_EQ(soap.sGetText().find("xmlns:ser=\"http://calc.example\""), std::string::npos);
  EXPECT_EQ(soap.sNamespaceOf("ser"), "urn:other");

  // The service namespace wins; a prefixed operation keeps its prefix.
  CSoap own;
  own.CreateEnvelope(2);
  // An operation name that already has a prefix binds that prefix to the service namespace, and no
  // "ser" is declared.
  ASSERT_TRUE(own.bAddOperation("http://calc.example", "tns:Add", {}, "urn:calc"));
  EXPECT_NE(own.sGetText().find("xmlns:tns=\"urn:calc\""), std::string::npos);
  EXPECT_NE(own.sGetText().find("<tns:Add></tns:Add>"), std::string::npos) << own.sGetText();
  EXPECT_EQ(own.sGetText().find("xmlns:ser"), std::string::npos);

  // Without any namespace the operation goes unprefixed rather than with an empty declaration.
  CSoap none;
  none.CreateEnvelope(2);
  // With both namespaces empty, nothing is declared at all.
  ASSERT_TRUE(none.bAddOperation("", "ping", {}, ""));
  EXPECT_NE(none.sGetText().find("<env:Body>\r\n<ping></ping>"), std::string::npos) << none.sGetText();
  EXPECT_EQ(none.sGetText().find("xmlns:ser"), std::string::npos);
}

TEST(SoapEnvelope, NamesThatAreNoXmlNamesAreRefusedAndLeaveTheDocument) {
  struct {
    const char* pszOperation;
    const char* pszParam;
    bool bOk;
  } cases[] = {
      {"add", "a", true},       {"_a-b.c9", "x.y", true},
      {"tns:add", "p:q", true}, {"\xE9t\xE9", "na\xEFve", true},  // Windows-1252 letters
      {"", "a", false},         {"1add", "a", false},
      {"add it", "a", false},   {"a:b:c", "a", false},
      {":add", "a", false},     {"add:", "a", false},
      {"env:add", "a", false},  // would rebind the envelope's own prefix
      {"xml:add", "a", false},  {"xmlns:add", "a", false},
      {"add", "a b", false},    {"add", "<x>", false},
      {"add", "9", false},      {"add", "", false},
      {"a\xD7", "a", false},  // the multiplication sign
  };
  // Every case starts from a fresh envelope. A refused name must leave the text identical byte for
  // byte, so names are checked before anything is written.
  for (const auto& c : cases) {
    CSoap soap;
    soap.CreateEnvelope(2);
    const std::string sBefore = soap.sGetText();
    bool bOk = soap.bAddOperation("urn:x", c.pszOperation, Values({{c.pszParam, "v"}}), "");
    EXPECT_EQ(bOk, c.bOk) << c.pszOperation << " / " << c.pszParam;
    if (!c.bOk) {
      EXPECT_EQ(soap.eLastError(), ESoapError::kInvalidName) << c.pszOperation;
      EXPECT_EQ(soap.sGetText(), sBefore) << c.pszOperation;
    }
  }
  // The free check is fed UTF-8 directly: cut and overlong sequences fail, and some characters are
  // allowed only after the first.
  EXPECT_TRUE(NWebService::bIsXmlNcName("\xC3\xA9t\xC3\xA9"));  // UTF-8 letters
  EXPECT_FALSE(NWebService::bIsXmlNcName("a\xC3"));             // cut sequence
  EXPECT_FALSE(NWebService::bIsXmlNcName("a\xC0\xAF"));         // overlong "/"
  EXPECT_FALSE(
      NWebService::bIsXmlNcName("\xE2\x80\xBF"
                                "a"));                      // U+203F starts no name
  EXPECT_TRUE(NWebService::bIsXmlNcName("a\xE2\x80\xBF"));  // but continues one
}

// Each case is a text, whether it loads, and on success the expected root prefix and version.
// Namespaces compare without case and without a final slash. An unbound root prefix means 1.1, and
// only the root's own binding on the root decides the version. Duplicated parts, text outside the
// envelope and empty input are refused.
TEST(SoapEnvelope, LoadFindsPrefixAndNamespaceOfEitherVersion) {
  struct {
    const char* pszName;
    std::string sText;
    bool bOk;
    const char* pszPrefix;
    ESoapVersion eVersion;
  } cases[] = {
      {"SOAP 1.1, usual prefix",
       "<soap:Envelope xmlns:soap=\"" + kEnv11 + "\"><soap:Body><a/></soap:Body></soap:Envelope>", true,
       "soap", ESoapVersion::k11},
      {"SOAP 1.2, another prefix",
       "<?xml version=\"1.0\"?><s12:Envelope xmlns:s12=\"" + kEnv12 + "\"><s12:Body/></s12:Envelope>", true,
       "s12", ESoapVersion::k12},
      {"default namespace", "<Envelope xmlns=\"" + kEnv12 + "\"><Body/></Envelope>", true, "",
       ESoapVersion::k12},
      {"upper case, no final slash",
       "<e:Envelope xmlns:e=\"HTTP://SCHEMAS.XMLSOAP.ORG/SOAP/ENVELOPE\"><e:Body/></e:Envelope>", true, "e",
       ESoapVersion::k11},
      {"undeclared prefix: SOAP 1.1 assumed", "<x:Envelope><x:Body/></x:Envelope>", true, "x",
       ESoapVersion::k11},
      {"root name in another case", "<s:ENVELOPE xmlns:s=\"" + kEnv11 + "\"><s:Body/></s:ENVELOPE>", true,
       "s", ESoapVersion::k11},
      {"the root's prefix wins",
       "<s:Envelope xmlns:t=\"" + kEnv12 + "\" xmlns:s=\"" + kEnv11 + "\"><s:Body/></s:Envelope>", true, "s",
       ESoapVersion::k11},
      {"another prefix bound to SOAP 1.2, the root's unbound",
       "<s:Envelope xmlns:t=\"" + kEnv12 + "\"><s:Body/></s:Envelope>", true, "s", ESoapVersion::k11},
      {"the root's prefix bound again below",
       "<s:Envelope xmlns:s=\"" + kEnv12 + "\"><s:Body><x xmlns:s=\"" + kEnv11 + "\"/></s:Body></s:Envelope>",
       true, "s", ESoapVersion::k12},
      {"no envelope", "<result><value>1</value></result>", false, "", ESoapVersion::k11},
      {"not well-formed", "<s:Envelope xmlns:s=\"" + kEnv11 + "\"><s:Body></s:Envelope>", false, "",
       ESoapVersion::k11},
      {"an HTML page", "<html><body><h1>Internal Server Error</h1></body></html>", false, "",
       ESoapVersion::k11},
      {"two bodies",
       "<s:Envelope xmlns:s=\"" + kEnv11 + "\"><s:Body><a/></s:Body><s:Body><b/></s:Body></s:Envelope>",
       false, "", ESoapVersion::k11},
      {"two headers", "<s:Envelope xmlns:s=\"" + kEnv11 + "\"><s:Header/><s:Header/><s:Body/></s:Envelope>",
       false, "", ESoapVersion::k11},
      {"empty", "", false, "", ESoapVersion::k11},
      {"text around the envelope",
       "METHOD POST\r\n\r\n<s:Envelope xmlns:s=\"" + kEnv11 + "\"><s:Body/></s:Envelope>", false, "",
       ESoapVersion::k11},
      {"text after the envelope", "<s:Envelope xmlns:s=\"" + kEnv11 + "\"><s:Body/></s:Envelope>trailer",
       false, "", ESoapVersion::k11},
      {"byte-order mark, comments, instructions",
       "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- a -->\n<?pi x?><s:Envelope xmlns:s=\"" + kEnv11 +
           "\"><s:Body/></s:Envelope>\n<!-- b -->\n",
       true, "s", ESoapVersion::k11},
  };
  // A new document per case, so no remembered position or state carries over from the previous
  // text.
  for (const auto& c : cases) {
    CSoap soap;
    EXPECT_EQ(soap.bLoad(c.sText), c.bOk) << c.pszName;
    // For refused texts only the return value is checked.
    if (!c.bOk) continue;
    EXPECT_EQ(soap.sEnvelopePrefix(), c.pszPrefix) << c.pszName;
    EXPECT_EQ(soap.eVersion(), c.eVersion) << c.pszName;
    // Every accepted case must also reach its body, including an empty self-closing one.
    EXPECT_TRUE(soap.bGoToBody()) << c.pszName;
  }
}

// Loading remembers the envelope's parts and the elements under header and body. Each is
// remembered under a lower-cased local name behind a letter that depends on where it sits.
TEST(SoapEnvelope, LoadRemembersThePartsOfTheEnvelope) {
  const std::string sText =
      "<S:Envelope xmlns:S=\"" + kEnv11 +
      "\" xmlns:h=\"urn:h\">"
      "<S:Header><h:Session><h:Id>42</h:Id></h:Session><h:Trace/></S:Header>"
      "<S:Body><m:GetPersonResponse xmlns:m=\"urn:m\">"
      "<Person><Name>Zo\xE9</Name><Email>z@example.org</Email></Person><Person><Name>Second</Name></Person>"
      "<Count>2</Count></m:GetPersonResponse><m:Other/></S:Body></S:Envelope>";
  CSoap soap;
  ASSERT_TRUE(soap.bLoad(sText));
  EXPECT_EQ(sTagAt(soap, "s-enveloppe"), "S:Envelope");
  EXPECT_EQ(sTagAt(soap, "s-header"), "S:Header");
  EXPECT_EQ(sTagAt(soap, "s-body"), "S:Body");
  // The body's first child is taken as the operation; later siblings such as m:Other are neither
  // the operation nor its children.
  EXPECT_EQ(sTagAt(soap, "s-operation"), "m:GetPersonResponse");  // the first element of the body
  EXPECT_EQ(sTagAt(soap, "h-session"), "h:Session");
  EXPECT_EQ(sTagAt(soap, "h-id"), "h:Id");
  EXPECT_EQ(sTagAt(soap, "h-trace"), "h:Trace");
  EXPECT_EQ(sTagAt(soap, "o-person"), "Person");
  EXPECT_EQ(sTagAt(soap, "o-count"), "Count");
  // When a name occurs twice, the first occurrence is the one remembered, here inside the first
  // Person.
  EXPECT_EQ(sTagAt(soap, "p-name"), "Name");
  EXPECT_EQ(soap.GetData(soap.nGetMainPos()), "Zo\xE9");  // the first Person's
  EXPECT_EQ(sTagAt(soap, "p-email"), "Email");
  // m:Other sits beside the operation, not under it, so nothing is remembered as "o-other".
  EXPECT_EQ(sTagAt(soap, "o-other"), "<none>");
  EXPECT_EQ(soap.sNamespaceOf("m"), "urn:m");
  EXPECT_EQ(soap.sNamespaceOf("h"), "urn:h");
  // The header flag joins the two set by loading an envelope with a body.
  EXPECT_EQ(soap.dwState(),
            NWebService::kSoapEnvelopeKnown | NWebService::kSoapHeaderPresent | NWebService::kSoapBodyKnown);

  // A Body inside a header entry is the entry's content, not the envelope's body.
  CSoap nested;
  // Only a Body directly under the envelope counts as the body; one nested in a header entry is
  // skipped.
  ASSERT_TRUE(nested.bLoad("<S:Envelope xmlns:S=\"" + kEnv11 +
                           "\"><S:Header><h:X xmlns:h=\"urn:h\"><S:Body/></h:X></S:Header>"
                           "<S:Body><op/></S:Body></S:Envelope>"));
  ASSERT_TRUE(nested.bGoToBody());
  EXPECT_EQ(nested.GetTagName(nested.nGetFirstChild(nested.nGetMainPos())), "op");
}

// 100000 nested elements; a loader that recursed once per level could run out of stack here.
TEST(SoapEnvelope, DeepDocumentsLoadWithoutRecursion) {
  std::string sText = "<s:Envelope xmlns:s=\"" + kEnv11 + "\"><s:Body>";
  const int nDepth = 100000;
  for (int i = 0; i < nDepth; ++i) sText += "<d>";
  for (int i = 0; i < nDepth; ++i) sText += "</d>";
  sText += "</s:Body></s:Envelope>";
  CSoap soap;
  ASSERT_TRUE(soap.bLoad(sText));
  // The innermost levels are still remembered, so the walk reaches the bottom.
  EXPECT_EQ(sTagAt(soap, "p-d"), "d");
}

// The loaded envelope already holds the operation; filling sets values in place rather than
// building a new one.
TEST(SoapEnvelope, FillSetsExistingParametersAndAddsMissingOnes) {
  const std::string sText = "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"" +
                            kEnv12 +
                            "\"><soap:Body><c:add xmlns:c=\"urn:c\"><a>0</a><c:b/></c:add></soap:Body>"
                            "</soap:Envelope>";
  CSoap soap;
  ASSERT_TRUE(soap.bLoad(sText));
  // The operation and its parameters are found by their names without prefix too.
  ASSERT_TRUE(soap.bFillOperation("add", Values({{"a", "1"}, {"b", "x&y"}, {"c", "3"}})));
  EXPECT_NE(soap.sGetText().find("<c:add xmlns:c=\"urn:c\"><a>1</a><c:b>x&amp;y</c:b>\r\n<c>3</c></c:add>"),
            std::string::npos)
      << soap.sGetText();
  // A prefixed operation name finds the same element.
  ASSERT_TRUE(soap.bFillOperation("c:add", Values({{"a", "2"}})));
  EXPECT_NE(soap.sGetText().find("<a>2</a>"), std::string::npos);

  // Both failures below must leave the text as it was: the unknown operation reports kNoOperation,
  // the bad parameter name kInvalidName.
  const std::string sBefore = soap.sGetText();
  EXPECT_FALSE(soap.bFillOperation("subtract", Values({{"a", "1"}})));
  EXPECT_EQ(soap.eLastError(), ESoapError::kNoOperation);
  EXPECT_FALSE(soap.bFillOperation("add", Values({{"a b", "1"}})));
  EXPECT_EQ(soap.eLastError(), ESoapError::kInvalidName);
  EXPECT_EQ(soap.sGetText(), sBefore);
}

TEST(SoapEnvelope, FaultsTakeTheFormOfTheirVersionAndReadBack) {
  // The detail document's root is copied into the fault without its XML declaration.
  NXml::CXmlDocument detail;
  ASSERT_TRUE(detail.SetDocument("<?xml version=\"1.0\"?><why><field>b</field></why>"));

  CSoap soap12;
  soap12.CreateEnvelope(2, ESoapVersion::k12);
  // Under 1.2, kFaultSender becomes the code value "env:Sender", and 0x040C comes out as
  // xml:lang="fr" in the expected text.
  ASSERT_TRUE(soap12.SetFault(NWebService::kFaultSender, {"Division par z\xE9ro", 0x040C}, &detail));
  EXPECT_NE(
      soap12.sGetText().find("<env:Fault>\r\n<env:Code>\r\n<env:Value>env:Sender</env:Value></env:Code>\r\n"
                             "<env:Reason>\r\n<env:Text xml:lang=\"fr\">Division par z\xE9ro</env:Text>"
                             "</env:Reason>\r\n<env:Detail>\r\n<why><field>b</field></why></env:Detail>"
                             "</env:Fault>"),
      std::string::npos)
      << soap12.sGetText();

  CSoap soap11;
  soap11.CreateEnvelope(2);
  // Under 1.1 the same kind of call writes unprefixed faultcode and faultstring. kFaultReceiver
  // becomes "env:Server", and a null detail writes no detail element.
  ASSERT_TRUE(soap11.SetFault(NWebService::kFaultReceiver, {"Panne", 0x0409}, nullptr));
  EXPECT_NE(soap11.sGetText().find("<env:Fault>\r\n<faultcode>env:Server</faultcode>\r\n"
                                   "<faultstring>Panne</faultstring></env:Fault>"),
            std::string::npos)
      << soap11.sGetText();
  // 5 is no known fault kind: nothing is written and the error is kUnknownFault.
  EXPECT_FALSE(soap11.SetFault(5, {"x", 0}, nullptr));
  EXPECT_EQ(soap11.eLastError(), ESoapError::kUnknownFault);

  // Both read back, after a trip through the text.
  struct {
    CSoap* pSoap;
    const char* pszCode;
    const char* pszReason;
    const char* pszDetail;
  } reads[] = {{&soap12, "env:Sender", "Division par z\xE9ro", "\r\n<why><field>b</field></why>"},
               {&soap11, "env:Server", "Panne", ""}};
  // Each fault is loaded from its text, not read from the writing object. The 1.2 detail keeps the
  // line break written after <env:Detail>.
  for (const auto& r : reads) {
    CSoap loaded;
    ASSERT_TRUE(loaded.bLoad(r.pSoap->sGetText()));
    SSoapFault fault;
    ASSERT_TRUE(loaded.bReadFault(fault)) << r.pszCode;
    EXPECT_EQ(fault.sCode, r.pszCode);
    EXPECT_EQ(fault.sReason, r.pszReason);
    EXPECT_EQ(fault.sDetail, r.pszDetail);
  }

  // A SOAP 1.2 subcode, and an answer without a fault.
  CSoap sub;
  // A subcode is read from its nested Value.
  ASSERT_TRUE(sub.bLoad("<e:Envelope xmlns:e=\"" + kEnv12 +
                        "\"><e:Body><e:Fault><e:Code><e:Value>e:Sender</e:Value><e:Subcode><e:Value>m:Limit"
                        "</e:Value></e:Subcode></e:Code><e:Reason><e:Text xml:lang=\"en\"> Too many </e:Text>"
                        "<e:Text xml:lang=\"fr\">Trop</e:Text></e:Reason></e:Fault></e:Body></e:Envelope>"));
  SSoapFault fault;
  ASSERT_TRUE(sub.bReadFault(fault));
  EXPECT_EQ(fault.sSubcode, "m:Limit");
  // With several Text elements the first one is read, trimmed of its surrounding spaces (" Too
  // many " gives "Too many").
  EXPECT_EQ(fault.sReason, "Too many");
  CSoap plain;
  ASSERT_TRUE(plain.bLoad("<e:Envelope xmlns:e=\"" + kEnv12 + "\"><e:Body><r/></e:Body></e:Envelope>"));
  // A body without a Fault element reads as no fault, returning false.
  EXPECT_FALSE(plain.bReadFault(fault));
}
