// NXml::CXmlDocument: the module's XML document. It keeps the XML text itself
// plus an index of its elements, and is navigated by a cursor of three
// positions (parent, main, child). Every XML payload of the module (SOAP
// envelopes, EBICS documents) is built, parsed and searched with it.
//
// Positions are element indexes (32-bit, 0 = none). The *current level* is
// the set of children of the parent position; parent 0 is the document, whose
// children are the top-level elements. An index stays valid while its element
// exists; an index of a removed element may be reused by a later addition.
//
// Text: the document holds bytes in the host's ANSI code page, or in UTF-8
// when the mode byte has kModeUtf8. Names and data given to or returned by the
// operations are in the document's mode, unless a call says otherwise.
//
// Errors: no operation throws (bar std::bad_alloc). Parse, load, save and
// conversion results go to the result list (GetError, sGetResultXml), which
// each of those operations clears first; navigation and building operations
// report failure by returning false and leave the result list unchanged.
//
// Parsing is lenient: problems are recorded and the document stays navigable
// as far as it parsed. No recursion: nesting depth is bounded only by memory.
//
// Not thread-safe; const operations may run concurrently with each other.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "xml/xmlelementindex.h"
#include "xml/xmlresults.h"

class CHostVariant;

namespace NXml {

// Mode byte.
inline constexpr std::uint8_t kModeUtf8 = 4;

// Document flags.
inline constexpr std::uint32_t kDocIgnoreCase = 8;    // names compare without regard to case
inline constexpr std::uint32_t kDocReadStream = 16;   // read stream: building fails
inline constexpr std::uint32_t kDocWriteStream = 32;  // write stream: backwards moves and finds fail
// "X" matches "p:X"; tag names are returned without their prefix.
inline constexpr std::uint32_t kDocIgnorePrefix = 0x400;
inline constexpr std::uint32_t kDocNoLineBreaks = 0x800;  // no CR LF before added elements

// Element-adding flags (per call).
inline constexpr std::uint32_t kAddCData = 1;        // data as a CDATA section
inline constexpr std::uint32_t kAddNoLineBreak = 2;  // no CR LF before the element
inline constexpr std::uint32_t kAddSpaceSlash = 4;   // " />" instead of "/>"
inline constexpr std::uint32_t kAddNoEndTag = 16;    // "<a/>"; only with empty data
inline constexpr std::uint32_t kAddBefore = 0x2000;  // before the main (or child) position
inline constexpr std::uint32_t kAddChild = 0x4000;   // as a child of the main position

// Code pages understood by SetDocument.
inline constexpr std::uint32_t kCodePageAnsi = 0;
inline constexpr std::uint32_t kCodePageUtf8 = 65001;

struct SAttributeSpan;

// One attribute of a start tag, as written (value without its quotes, not decoded).
struct SAttributeView {
  std::string_view svName;
  std::string_view svRawValue;
};

class CXmlDocument {
 public:
  explicit CXmlDocument(std::uint8_t nMode = 0);
  virtual ~CXmlDocument();
  CXmlDocument(const CXmlDocument&);
  CXmlDocument& operator=(const CXmlDocument&);
  CXmlDocument(CXmlDocument&&) noexcept;
  CXmlDocument& operator=(CXmlDocument&&) noexcept;

  // --- Mode and flags -----------------------------------------------------
  std::uint8_t nGetMode() const { return m_nMode; }
  bool bIsUtf8() const { return (m_nMode & kModeUtf8) != 0; }
  std::uint32_t dwGetDocFlags() const { return m_dwDocFlags; }
  // kDocIgnoreCase also makes the next parse match end tags without regard
  // to case; the stream flags only make the operations named above fail.
  void SetDocFlags(std::uint32_t dwFlags) { m_dwDocFlags = dwFlags; }

  // --- Whole document -----------------------------------------------------
  // Takes the text as the document (converted from UTF-8 when nCodePage is
  // 65001 and the document is ANSI, from ANSI when nCodePage is 0 and the
  // document is UTF-8; any other Windows code page is converted to the mode),
  // resets the cursor and the saved positions, and parses. True when the parse
  // found a well-formed document; false otherwise (the result list says why)
  // and at once on a stream. Texts of 4 GiB or more are refused (file_error).
  bool SetDocument(std::string_view svText, std::uint32_t nCodePage = kCodePageAnsi);
  bool SetDocument(std::string&& sText, std::uint32_t nCodePage = kCodePageAnsi);
  bool SetDocument(const char* pszText, std::uint32_t nCodePage = kCodePageAnsi);
  // The document text in UTF-8 (converted when the document is ANSI).
  void GetDocument(std::string& sOut) const;
  // The document text as held, in the document's mode.
  const std::string& sGetText() const { return m_sText; }
  // Reads a file: byte-order mark, NUL removal, declared encoding (XML
  // declaration or HTML meta charset), else UTF-8 detection; converts to the
  // document's mode and parses. The result list tells what was found. False
  // when the file cannot be read or the document is not well-formed.
  bool bLoad(const std::string& sPath);
  // Writes the text in the encoding its XML declaration names (else in the
  // document's mode); records the write and any conversion. False on a file
  // error (in the result list).
  bool bSave(const std::string& sPath);
  // True when the last parse recorded no problem.
  bool bIsWellFormed() const { return !m_results.bHasParseProblem(); }

  // --- Results ------------------------------------------------------------
  // The result list written out as readable text (empty when nothing was found).
  void GetError(std::string& sOut) const { sOut = m_results.sText(); }
  std::string sGetError() const { return m_results.sText(); }
  // The result list as its short XML text ("<lone_end_tag tagname=.../>...").
  std::string sGetResultXml() const { return m_results.sXml(); }
  const CResultList& results() const { return m_results; }

  // --- Cursor -------------------------------------------------------------
  std::uint32_t nGetParentPos() const { return m_iParent; }
  std::uint32_t nGetMainPos() const { return m_iMain; }
  std::uint32_t nGetChildPos() const { return m_iChild; }
  // Parent, main and child position := 0.
  void ResetPosition();
  // Searches the current level after the main position (from its start when
  // there is none) for an element whose tag matches (no name: any element).
  // Success: it becomes the main position and the child position is cleared.
  // Failure leaves the cursor unchanged. Fails on a write stream.
  bool FindElement(std::string_view svName = {}, std::string_view svPrefix = {});
  // Without a main position, first finds any element at the current level;
  // then searches the children of the main position after the child position.
  // Success: the match becomes the child position.
  bool FindChildElement(std::string_view svName = {}, std::string_view svPrefix = {});
  // parent := main, main := child, child := 0; false without a main position.
  bool IntoElement();
  // child := main, main := parent, parent := its parent; false at the top level.
  bool OutOfElement();

  // Tag matching (both finds and the descendant searches): with a prefix and
  // a name without ":", the tag must be prefix ":" name; else under
  // kDocIgnorePrefix a name without ":" matches the local part of a tag; else
  // the whole tag must equal the name. kDocIgnoreCase ignores ASCII case.

  // --- Reading ------------------------------------------------------------
  // The tag name; without its prefix when bStripPrefix or kDocIgnorePrefix.
  // Empty for an invalid position.
  std::string GetTagName(std::uint32_t iPos, bool bStripPrefix = false) const;
  std::string GetTagName() const { return GetTagName(m_iMain); }
  // The text content (text and CDATA at the element's own level; child
  // elements, comments and processing instructions are skipped), references
  // decoded, CDATA taken unchanged.
  std::string GetData(std::uint32_t iPos) const;
  std::string GetData() const { return GetData(m_iMain); }
  std::string GetChildData() const { return GetData(m_iChild); }
  // The decoded value of attribute svName; bFound tells whether it exists.
  std::string GetAttribute(std::uint32_t iPos, std::string_view svName, bool& bFound) const;
  std::string GetAttribute(std::uint32_t iPos, std::string_view svName) const;
  // True and the decoded value when the attribute exists; false (sValue
  // emptied) otherwise.
  bool GetAttribute(std::uint32_t iPos, std::string_view svName, std::string& sValue) const;
  // The name of the n-th attribute (0 first); empty when there are fewer.
  // Each thread remembers the attribute it read last, so asking for 0, 1,
  // 2... in turn costs one step each.
  std::string GetAttributeName(std::uint32_t iPos, std::uint32_t n) const;
  // The raw text between start and end tag, markup included; empty for an
  // element without content.
  std::string GetElementContent(std::uint32_t iPos) const;
  // The element's text including its start and end tags; false (and empty)
  // for an invalid position.
  bool GetSubDocument(std::string& sOut, std::uint32_t iPos) const;

  // Fast reads: views into the document text, valid until the next change.
  std::string_view svGetTagName(std::uint32_t iPos) const;
  // The data as GetData gives it; a view into the text when nothing needs
  // decoding, else decoded into sScratch.
  std::string_view svGetData(std::uint32_t iPos, std::string& sScratch) const;
  // Attribute walk: start with nCursor = 0; each true return gives the next.
  bool bNextAttribute(std::uint32_t iPos, std::size_t& nCursor, SAttributeView& attr) const;
  // Decodes references in a raw value (into sScratch when needed).
  std::string_view svDecode(std::string_view svRaw, std::string& sScratch) const;
  // Links of the index (0 = none), for walking without the cursor.
  std::uint32_t nGetFirstChild(std::uint32_t iPos) const;
  std::uint32_t nGetNextSibling(std::uint32_t iPos) const;
  std::uint32_t nGetParent(std::uint32_t iPos) const;
  bool bIsElement(std::uint32_t iPos) const { return m_index.bValid(iPos); }
  // Where the element lies in the text (offset of "<", length through its end
  // tag); 0 for an invalid position.
  std::uint32_t nGetStart(std::uint32_t iPos) const { return bIsElement(iPos) ? m_index[iPos].nStart : 0; }
  std::uint32_t nGetLength(std::uint32_t iPos) const { return bIsElement(iPos) ? m_index[iPos].nLength : 0; }
  // True when the parse marked the element ill-formed (never ended, or a
  // start tag of 4 MiB or more).
  bool bIsIllFormed(std::uint32_t iPos) const {
    return bIsElement(iPos) && m_index[iPos].bHas(kElemIllFormed);
  }
  // Bytes held by the text and the index (capacity, not size).
  std::size_t nMemoryBytes() const;

  // --- Building (all fail on a read stream) --------------------------------
  // Adds an element after the main position (kAddBefore: before it;
  // kAddChild: as a child of the main position, after the child position) and
  // makes it the main (kAddChild: child) position. Without a reference
  // position it goes last (kAddBefore: first) in the level. With a prefix and
  // a name without ":", the tag is prefix ":" name. Data are escaped, or
  // written as CDATA with kAddCData. Empty data give "<a></a>", or "<a/>" with
  // kAddNoEndTag. Fails: kAddNoEndTag with data, kAddChild without a main
  // position or on a write stream, an empty name.
  bool AddElement(std::string_view svName, std::string_view svPrefix = {}, std::string_view svData = {},
                  std::uint32_t dwFlags = 0);
  bool AddElement(std::string_view svName, std::string_view svPrefix, std::int32_t nData,
                  std::uint32_t dwFlags);
  // The variant's text as data (other forms converted to text first; forms
  // without a text give empty data).
  bool AddElement(std::string_view svName, std::string_view svPrefix, const CHostVariant& vData,
                  std::uint32_t dwFlags);
  // Inserts a well-formed fragment unchanged where AddElement would put an
  // element, and makes its root the main (kAddChild: child) position. False
  // when the fragment is not one well-formed element.
  bool AddSubDocument(std::string_view svXml, std::uint32_t dwFlags = 0);
  // Adds or replaces the attribute in the start tag, the value escaped.
  bool SetAttribute(std::uint32_t iPos, std::string_view svName, std::string_view svValue);
  bool SetAttribute(std::uint32_t iPos, std::string_view svName, std::int64_t nValue);
  // Replaces the whole content of the element (child elements included) by
  // the escaped data (kAddCData: a CDATA section).
  bool SetData(std::uint32_t iPos, std::string_view svData, std::uint32_t dwFlags = 0);
  // Removes the main element with its text; the previous sibling becomes the
  // main position (none when it was the first), the child position is
  // cleared. False without a main element or on a stream.
  bool RemoveElement();

  // --- Saved positions ----------------------------------------------------
  // Stores the cursor under the name (replacing); false on a stream or
  // without a name.
  bool SavePosition(std::string_view svName);
  // Restores the cursor saved under the name; false when nothing was saved
  // under it or one of its elements no longer exists.
  bool RestorePosition(std::string_view svName);

  // --- Descendant searches --------------------------------------------------
  // Pre-order walk of the whole document for the first element whose tag
  // (without prefix under kDocIgnorePrefix) equals the name without regard to
  // case or accents. Success: it becomes the main position and the position is
  // saved under svSaveName (when not empty).
  bool FindDescendant(std::string_view svName, std::string_view svSaveName);
  // Saves the cursor as "s-bFindDescendantElem-root", then walks depth first
  // below the main position and after it at its level (never above it) for a
  // tag equal to the name without regard to case; the match becomes the main
  // position. Without a main position the walk covers the current level.
  bool bFindDescendantElem(std::string_view svName);

 private:
  struct SSavedPosition {
    std::uint32_t iParent, iMain, iChild;
    std::uint8_t nSet;  // bit 0 parent, bit 1 main, bit 2 child were set
  };

  friend class CXmlParser;

  bool bTakeText(std::string&& sText, std::uint32_t nCodePage);
  void Parse();
  bool bBuildingAllowed() const { return (m_dwDocFlags & kDocReadStream) == 0; }
  bool bMatches(std::uint32_t iPos, std::string_view svName, std::string_view svPrefix) const;
  std::uint32_t nFindAfter(std::uint32_t iParent, std::uint32_t iAfter, std::string_view svName,
                           std::string_view svPrefix) const;
  std::uint32_t nFindFrom(std::uint32_t i, std::string_view svName, std::string_view svPrefix) const;
  // Length of a valid element's start tag; one too long for its field is
  // scanned again.
  std::uint32_t nTagLength(std::uint32_t iPos) const {
    std::uint32_t n = m_index[iPos].nTagLength();
    return n != kTagLengthMask ? n : nRescanTagLength(iPos);
  }
  std::uint32_t nRescanTagLength(std::uint32_t iPos) const;
  // Offset after a valid element's tag name (never past the element).
  std::uint32_t nNameEnd(std::uint32_t iPos) const {
    const SElement& e = m_index[iPos];
    std::uint32_t n = e.nNameLength();
    return n ? e.nStart + 1 + std::min(n, e.nLength - 1) : nScanNameEnd(iPos);
  }
  std::uint32_t nScanNameEnd(std::uint32_t iPos) const;
  std::uint32_t nContentEnd(std::uint32_t iPos) const;
  bool bContent(std::uint32_t iPos, std::uint32_t& nStart, std::uint32_t& nEnd) const;
  void AppendContentText(std::string& sOut, std::uint32_t iPos, std::uint32_t nStart,
                         std::uint32_t nEnd) const;
  std::size_t nStartTagEnd(std::uint32_t iPos) const;
  std::size_t nFirstAttribute(std::uint32_t iPos) const;
  bool bLastAttributeOf(std::uint32_t iPos) const;
  void RememberAttribute(std::uint32_t iPos, std::uint32_t n, const SAttributeSpan& a) const;
  // A fresh value for m_nStamp, unique in the process.
  static std::uint64_t nNewStamp();
  std::string_view svLocal(std::string_view svTag) const;
  bool bInsert(std::string_view svName, std::string_view svPrefix, std::string_view svData,
               std::uint32_t dwFlags);
  bool bPlace(std::string_view svMarkup, bool bLineBreak, std::uint32_t dwFlags,
              const CXmlDocument* pFragment);
  static constexpr std::uint32_t kNoPlace = 0xFFFFFFFFu;
  std::uint32_t nInsertionPoint(std::uint32_t iParent, std::uint32_t iRef, bool bBefore, std::uint32_t& iPrev,
                                std::uint32_t& iNext);
  bool bSelfClosed(std::uint32_t iPos) const;
  bool bOpenEmptyElement(std::uint32_t iPos);
  bool Splice(std::uint32_t nPos, std::uint32_t nRemoved, std::string_view svInsert);
  void FreeSubtree(std::uint32_t iRoot);
  void GraftChildren(const CXmlDocument& frag, std::uint32_t iRoot, std::uint32_t nTextStart);
  bool bTagEquals(std::uint32_t iPos, std::string_view svName, std::uint32_t dwCompare) const;
  std::uint32_t nNextInWalk(std::uint32_t i, std::uint32_t iStop) const;

  std::uint8_t m_nMode = 0;
  std::string m_sText;
  // Changes whenever the text or the index does; a copy shares it with its
  // source as long as both stay as they are.
  std::uint64_t m_nStamp = nNewStamp();
  CResultList m_results;
  std::uint32_t m_iParent = 0;
  std::uint32_t m_iMain = 0;
  std::uint32_t m_iChild = 0;
  std::uint32_t m_dwDocFlags = 0;
  std::unordered_map<std::string, SSavedPosition> m_savedPositions;
  CElementIndex m_index;
};

}  // namespace NXml
