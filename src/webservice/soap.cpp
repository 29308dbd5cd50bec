// The envelope: creation, namespace declarations, loading with its check and
// the remembered positions, the way to the body.
#include "webservice/soap.h"

#include "foundation/codepage.h"
#include "http/httptables.h"

namespace NWebService {
namespace {

// Levels of the walk over a loaded envelope (see MarkPosition).
constexpr int kLevelEnvelopeChild = 0;
constexpr int kLevelHeaderChild = 1;
constexpr int kLevelBodyChild = 2;
constexpr int kLevelOperationChild = 21;
constexpr int kLevelOperationGrandchild = 211;

std::string_view svPrefixOf(std::string_view svTag) {
  std::size_t n = svTag.find(':');
  return n == std::string_view::npos ? std::string_view() : svTag.substr(0, n);
}

std::string_view svLocalOf(std::string_view svTag) {
  std::size_t n = svTag.find(':');
  return n == std::string_view::npos ? svTag : svTag.substr(n + 1);
}

std::string sLower(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

// True when the text outside the root element holds only what XML allows
// there: blanks, the declaration and other processing instructions,
// comments, a document type. A peer that wraps an envelope in other text
// has not answered with one.
bool bOnlyMarkup(std::string_view s) {
  if (s.substr(0, 3) == "\xEF\xBB\xBF") s.remove_prefix(3);
  for (;;) {
    std::size_t n = s.find_first_not_of(" \t\r\n");
    if (n == std::string_view::npos) return true;
    s.remove_prefix(n);
    std::string_view svEnd = s.substr(0, 4) == "<!--" ? "-->" : s.substr(0, 2) == "<?" ? "?>" : "";
    if (svEnd.empty() && s.substr(0, 9) == "<!DOCTYPE") svEnd = s.find('[') < s.find('>') ? "]>" : ">";
    std::size_t nEnd = svEnd.empty() ? std::string_view::npos : s.find(svEnd, 2);
    if (nEnd == std::string_view::npos) return false;
    s.remove_prefix(nEnd + svEnd.size());
  }
}

}  // namespace

CSoap::CSoap(std::uint8_t nMode) : NXml::CXmlDocument(nMode) {}

CSoap::~CSoap() = default;

void CSoap::CreateEnvelope(int nCharset, ESoapVersion eVersion) {
  if (nCharset < 1 || nCharset > 6) nCharset = 4;
  m_sEnvelopePrefix = "env";
  m_sEnvelopeNamespace = eVersion == ESoapVersion::k12 ? kSoap12EnvelopeNs : kSoap11EnvelopeNs;
  m_sOperationNamespace.clear();
  m_declarations.clear();
  m_marked.clear();
  m_eError = ESoapError::kNone;
  // A declaration alone is no document yet: the parse reports no root, which
  // the envelope added below provides.
  SetDocument("<?xml version=\"1.0\" encoding=\"" + std::string(NHTTP::sCharsetName(nCharset)) + "\"?>");
  ResetPosition();
  AddElement("Envelope", m_sEnvelopePrefix);
  m_iEnvelope = nGetMainPos();
  SavePosition("s-enveloppe");
  DeclareNamespace(m_sEnvelopePrefix, m_sEnvelopeNamespace);
  DeclareNamespace("xml", kXmlNamespace);
  IntoElement();
  AddElement("Body", m_sEnvelopePrefix);
  SavePosition("s-body");
  m_dwState = kSoapEnvelopeKnown | kSoapBodyKnown;
}

void CSoap::DeclareNamespace(std::string_view svPrefix, std::string_view svNamespace) {
  if (!bIsElement(m_iEnvelope)) return;
  std::string sAttribute = svPrefix.empty() ? std::string("xmlns") : "xmlns:" + std::string(svPrefix);
  bool bDeclared = false;
  GetAttribute(m_iEnvelope, sAttribute, bDeclared);
  SetAttribute(m_iEnvelope, sAttribute, svNamespace);
  // The envelope's declaration comes first in the document: it replaces
  // the one it had, or goes before those of inner elements.
  std::vector<std::string>& a = m_declarations[std::string(svPrefix)];
  if (bDeclared && !a.empty())
    a.front() = svNamespace;
  else
    a.emplace(a.begin(), svNamespace);
}

bool CSoap::AddHeader() {
  if (!AddElement("Header", m_sEnvelopePrefix, kNoData, NXml::kAddBefore))
    return bFail(ESoapError::kDocumentFailed);
  SavePosition("s-header");
  m_dwState |= kSoapHeaderPresent;
  return true;
}

// Level 0: the children of the envelope; Header gives level 1 to its
// entries, Body level 2 to its elements, anything else level 0. Level 2:
// the operation (level 21 below), level 21: its parameters (211 below),
// level 211: their children (0 below). Other levels pass on unchanged.
int CSoap::MarkPosition(int nLevel, std::string_view svHeaderName, std::string_view svBodyName) {
  const std::uint32_t iPos = nGetMainPos();
  std::string_view svTag = svGetTagName(iPos);
  std::string_view svLocal = svLocalOf(svTag);
  switch (nLevel) {
    case kLevelEnvelopeChild: {
      // Only the envelope's own children in its namespace are its parts.
      bool bPart = nGetParent(iPos) == m_iEnvelope && svPrefixOf(svTag) == m_sEnvelopePrefix;
      if (bPart && svLocal == svHeaderName) {
        ++m_nHeaders;
        bSaveFirst("s-header");
        return kLevelHeaderChild;
      }
      if (bPart && svLocal == svBodyName) {
        ++m_nBodies;
        bSaveFirst("s-body");
        return kLevelBodyChild;
      }
      bSaveFirst("h-" + sLower(svLocal));
      return kLevelEnvelopeChild;
    }
    case kLevelHeaderChild:
      bSaveFirst("h-" + sLower(svLocal));
      return kLevelEnvelopeChild;
    case kLevelBodyChild:
      bSaveFirst("s-operation");
      return kLevelOperationChild;
    case kLevelOperationChild:
      bSaveFirst("o-" + sLower(svLocal));
      return kLevelOperationGrandchild;
    case kLevelOperationGrandchild:
      bSaveFirst("p-" + sLower(svLocal));
      return kLevelEnvelopeChild;
    default:
      return nLevel;
  }
}

bool CSoap::bSaveFirst(const std::string& sName) {
  if (!m_marked.insert(sName).second) return false;
  return SavePosition(sName);
}

bool CSoap::bLoad(std::string_view svText, std::uint32_t nCodePage) {
  m_sEnvelopePrefix.clear();
  m_sEnvelopeNamespace.clear();
  m_sOperationNamespace.clear();
  m_declarations.clear();
  m_marked.clear();
  m_iEnvelope = 0;
  m_dwState = 0;
  m_eError = ESoapError::kNone;
  if (!SetDocument(svText, nCodePage)) return bFail(ESoapError::kNotEnvelope);
  m_dwState = kSoapEnvelopeKnown | kSoapHeaderPresent | kSoapBodyKnown;
  if (bCheckEnvelope()) return true;
  m_dwState = 0;
  return false;
}

void CSoap::RecordDeclarations(std::uint32_t iPos, std::string_view svRootPrefix) {
  std::size_t nCursor = 0;
  NXml::SAttributeView attr;
  std::string sScratch;
  while (bNextAttribute(iPos, nCursor, attr)) {
    std::string_view svPrefix;
    if (attr.svName == "xmlns") {
      svPrefix = {};
    } else if (attr.svName.substr(0, 6) == "xmlns:") {
      svPrefix = attr.svName.substr(6);
    } else {
      continue;
    }
    std::string sNs(svDecode(attr.svRawValue, sScratch));
    // The envelope is the root: its own prefix, as the root declares it,
    // names the version. Other prefixes bound to an envelope namespace are
    // only declarations.
    ESoapVersion e;
    if (iPos == m_iEnvelope && svPrefix == svRootPrefix && bIsSoapEnvelopeNs(sNs, e))
      m_sEnvelopeNamespace = sNs;
    m_declarations[std::string(svPrefix)].push_back(std::move(sNs));
  }
}

bool CSoap::bCheckEnvelope() {
  ResetPosition();
  if (!FindElement()) return bFail(ESoapError::kNotEnvelope);
  const std::uint32_t iRoot = nGetMainPos();
  std::string_view svRootTag = svGetTagName(iRoot);
  if (!NHTTP::bEqualsNoCase(svLocalOf(svRootTag), "Envelope")) return bFail(ESoapError::kNotEnvelope);
  const std::string_view svText = sGetText();
  const std::size_t nRootEnd = static_cast<std::size_t>(nGetStart(iRoot)) + nGetLength(iRoot);
  if (!bOnlyMarkup(svText.substr(0, nGetStart(iRoot))) || !bOnlyMarkup(svText.substr(nRootEnd)))
    return bFail(ESoapError::kNotEnvelope);
  const std::string sRootPrefix(svPrefixOf(svRootTag));
  m_iEnvelope = iRoot;
  m_sEnvelopePrefix = sRootPrefix;
  m_nHeaders = m_nBodies = 0;
  SavePosition("s-enveloppe");
  RecordDeclarations(iRoot, sRootPrefix);
  // Pre-order walk below the root with the cursor; aLevels holds the level
  // of the elements at each depth. No recursion: depth is the peer's choice.
  std::vector<int> aLevels;
  if (FindChildElement() && IntoElement()) aLevels.push_back(kLevelEnvelopeChild);
  while (!aLevels.empty()) {
    RecordDeclarations(nGetMainPos(), sRootPrefix);
    int nChildLevel = MarkPosition(aLevels.back(), "Header", "Body");
    if (FindChildElement() && IntoElement()) {
      aLevels.push_back(nChildLevel);
      continue;
    }
    while (!aLevels.empty() && !FindElement()) {
      aLevels.pop_back();
      if (!aLevels.empty()) OutOfElement();
    }
  }
  if (m_sEnvelopeNamespace.empty()) m_sEnvelopeNamespace = kSoap11EnvelopeNs;
  // An envelope has one header at most and one body.
  if (m_nHeaders > 1 || m_nBodies > 1) return bFail(ESoapError::kNotEnvelope);
  if (m_nHeaders == 0) m_dwState &= ~kSoapHeaderPresent;
  return true;
}

bool CSoap::bGoToBody() {
  if ((m_dwState & kSoapBodyKnown) && RestorePosition("s-body")) return true;
  ResetPosition();
  if (!FindElement("Envelope", m_sEnvelopePrefix) || !FindChildElement("Body", m_sEnvelopePrefix) ||
      !IntoElement())
    return bFail(ESoapError::kNoBody);
  SavePosition("s-body");
  m_dwState |= kSoapBodyKnown;
  return true;
}

ESoapVersion CSoap::eVersion() const {
  ESoapVersion e = ESoapVersion::k11;
  return bIsSoapEnvelopeNs(m_sEnvelopeNamespace, e) ? e : ESoapVersion::k11;
}

std::string CSoap::sNamespaceOf(std::string_view svPrefix) const {
  auto it = m_declarations.find(std::string(svPrefix));
  return it == m_declarations.end() || it->second.empty() ? std::string() : it->second.front();
}

bool CSoap::bFail(ESoapError e, std::string_view svName) {
  m_eError = e;
  m_sErrorName = svName;
  return false;
}

bool CSoap::bCheckName(std::string_view svName, bool bQualified) {
  std::string sUtf8 = bIsUtf8() ? std::string(svName) : NText::AnsiToUtf8(svName);
  bool bOk = bQualified ? bIsXmlQName(sUtf8) : bIsXmlNcName(sUtf8);
  return bOk || bFail(ESoapError::kInvalidName, svName);
}

std::uint32_t CSoap::nFindChild(std::uint32_t iParent, std::string_view svName) const {
  for (std::uint32_t i = nGetFirstChild(iParent); i; i = nGetNextSibling(i))
    if (svGetTagName(i) == svName) return i;
  if (svName.find(':') != std::string_view::npos) return 0;
  for (std::uint32_t i = nGetFirstChild(iParent); i; i = nGetNextSibling(i))
    if (svLocalOf(svGetTagName(i)) == svName) return i;
  return 0;
}

}  // namespace NWebService
