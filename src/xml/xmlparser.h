// One pass over a document's text that builds its element index and records
// well-formedness problems. Open elements live on an explicit stack, so the
// nesting depth costs memory, never call depth.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace NXml {

class CXmlDocument;

class CXmlParser {
 public:
  explicit CXmlParser(CXmlDocument& doc);
  void Run();

 private:
  struct SOpen {
    std::uint32_t iElem;
    std::uint32_t iLastChild;
    std::uint32_t nNameLength;
  };

  std::uint32_t nOffset(const char* p) const { return static_cast<std::uint32_t>(p - m_pBegin); }
  void Problem(int eResult, const char* p, std::string_view svTag = {}, std::uint32_t nOffset2 = 0);
  const char* pMarkup(const char* p);
  const char* pExclamation(const char* p);
  const char* pDoctype(const char* p);
  const char* pInternalSubset(const char* pTag, const char* p);
  const char* pProcessingInstruction(const char* p);
  const char* pStartTag(const char* p);
  const char* pEndTag(const char* p);
  void OpenElement(const char* pTag, const char* pTagEnd, std::uint32_t nNameLength, bool bEmpty);
  void CloseTo(std::size_t nDepth, const char* pEndTag, const char* pEndTagEnd);
  std::size_t nFindOpen(std::string_view svName);
  void TrackNames();
  std::string sKey(std::string_view svName) const;
  std::string_view svOpenName(const SOpen& o) const;
  bool bSameName(std::string_view a, std::string_view b) const;
  void Finish();

  CXmlDocument& m_doc;
  const char* m_pBegin;
  const char* m_pEnd;
  bool m_bIgnoreCase;
  bool m_bHaveRoot = false;
  bool m_bSiblingReported = false;
  std::vector<SOpen> m_stack;
  // Names of the open elements with their counts; kept only once an end tag
  // failed to match, so that lone end tags under deep nesting stay linear.
  bool m_bTrackNames = false;
  std::unordered_map<std::string, std::uint32_t> m_openNames;
};

}  // namespace NXml
