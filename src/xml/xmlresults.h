// The result list of an XML document: what the last parse, load, save or
// conversion found. Kept as records; written out as a short XML text or as the
// readable text of GetError.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace NXml {

enum class EResult : std::uint8_t {
  RootHasSibling,
  NoRootElement,
  LoneEndTag,
  UnendedStartTag,
  FirstTagSyntax,
  ExclamationTagSyntax,
  DoctypeTagSyntax,
  CommentTagSyntax,
  CdataSectionSyntax,
  UnterminatedTagSyntax,
  LongTagSyntax,  // a start tag of 4 MiB or more
  FileError,
  Read,
  Write,
  ConvertedTo,
  ConvertedFrom,
  NullsRemoved,
  ConversionLoss,
  Utf8Detection,
  EndianSwap,
  TruncationError,
};

struct SResult {
  SResult() = default;
  explicit SResult(EResult e, std::string sTextIn = {}, std::uint64_t nValueIn = 0, bool bBomIn = false)
      : eType(e), bBom(bBomIn), sText(std::move(sTextIn)), nValue(nValueIn) {}

  EResult eType = EResult::FileError;
  bool bBom = false;          // read, write
  std::string sText;          // tag name, message or encoding
  std::uint64_t nValue = 0;   // offset, length or count
  std::uint64_t nValue2 = 0;  // offset of the expected end tag
};

class CResultList {
 public:
  // Parse problems beyond this many are counted but not kept, so that a huge
  // broken input cannot make the list larger than the document.
  static constexpr std::size_t kMaxParseProblems = 100;

  void Clear();
  void Add(SResult r);
  void AddParseProblem(EResult e, std::string_view sTag, std::uint64_t nOffset, std::uint64_t nOffset2 = 0);
  bool bHasParseProblem() const { return m_nParseProblems != 0; }
  std::size_t nParseProblems() const { return m_nParseProblems; }
  const std::vector<SResult>& aResults() const { return m_aResults; }

  // "<lone_end_tag tagname="b" offset="12"/>..." (attribute values escaped).
  std::string sXml() const;
  // The readable form, one text per result, separated by spaces.
  std::string sText() const;

  static std::string_view svName(EResult e);
  static bool bIsParseProblem(EResult e) { return e <= EResult::LongTagSyntax; }

 private:
  std::vector<SResult> m_aResults;
  std::size_t m_nParseProblems = 0;
};

}  // namespace NXml
