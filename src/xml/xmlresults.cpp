/*
 * Turns result records into two outputs: a short XML text where each result becomes one empty
 * element named from kNames, with attributes chosen by its kind, and a readable text built by
 * ResultText. Parse problems enter through AddParseProblem, which counts every one but keeps only
 * the first kMaxParseProblems records, while Add keeps any record. Clear resets both the records
 * and that count. Offsets, lengths and counts are printed in decimal, and attribute values go
 * through AppendEscaped.
 */
#include "xml/xmlresults.h"

#include "xml/xmlescape.h"

namespace NXml {

namespace {

struct SResultName {
  EResult e;
  const char* pszName;
};

// svName indexes this table by the enumerator's numeric value and never reads the e field. The
// entries must therefore stay in EResult's order, with exactly one per enumerator.
constexpr SResultName kNames[] = {
    {EResult::RootHasSibling, "root_has_sibling"},
    {EResult::NoRootElement, "no_root_element"},
    {EResult::LoneEndTag, "lone_end_tag"},
    {EResult::UnendedStartTag, "unended_start_tag"},
    {EResult::FirstTagSyntax, "first_tag_syntax"},
    {EResult::ExclamationTagSyntax, "exclamation_tag_syntax"},
    {EResult::DoctypeTagSyntax, "doctype_tag_syntax"},
    {EResult::CommentTagSyntax, "comment_tag_syntax"},
    {EResult::CdataSectionSyntax, "cdata_section_syntax"},
    {EResult::UnterminatedTagSyntax, "unterminated_tag_syntax"},
    {EResult::LongTagSyntax, "long_tag_syntax"},
    {EResult::FileError, "file_error"},
    {EResult::Read, "read"},
    {EResult::Write, "write"},
    {EResult::ConvertedTo, "converted_to"},
    {EResult::ConvertedFrom, "converted_from"},
    {EResult::NullsRemoved, "nulls_removed"},
    {EResult::ConversionLoss, "conversion_loss"},
    {EResult::Utf8Detection, "utf8_detection"},
    {EResult::EndianSwap, "endian_swap"},
    {EResult::TruncationError, "truncation_error"},
};

// Shared shape of the five syntax messages. For example, FirstTagSyntax at offset 12 gives "tag
// syntax error at offset 12 expecting tag name / ! or ?".
std::string SyntaxText(std::uint64_t nOffset, const char* pszExpecting) {
  return "tag syntax error at offset " + std::to_string(nOffset) + " expecting " + pszExpecting;
}

// nValue means an offset, a length or a count depending on the kind. sOffset is built for every
// kind, although only some use it. A value outside the listed enumerators falls through to the
// empty string.
std::string ResultText(const SResult& r) {
  std::string sOffset = std::to_string(r.nValue);
  switch (r.eType) {
    case EResult::RootHasSibling:
      return "root element has sibling";
    case EResult::NoRootElement:
      return "no root element";
    case EResult::LoneEndTag:
      return "lone end tag '" + r.sText + "' at offset " + sOffset;
    case EResult::UnendedStartTag:
      // With sText "a", nValue 5 and nValue2 40, this gives "start tag 'a' at offset 5 expecting
      // end tag at offset 40".
      return "start tag '" + r.sText + "' at offset " + sOffset + " expecting end tag at offset " +
             std::to_string(r.nValue2);
    case EResult::FirstTagSyntax:
      return SyntaxText(r.nValue, "tag name / ! or ?");
    case EResult::ExclamationTagSyntax:
      return SyntaxText(r.nValue, "'DOCTYPE' [ or -");
    case EResult::DoctypeTagSyntax:
      return SyntaxText(r.nValue, "markup declaration");
    case EResult::CommentTagSyntax:
      return SyntaxText(r.nValue, "- to begin comment");
    case EResult::CdataSectionSyntax:
      return SyntaxText(r.nValue, "'CDATA'");
    case EResult::UnterminatedTagSyntax:
      return "unterminated tag at offset " + sOffset;
    case EResult::LongTagSyntax:
      return "start tag at offset " + sOffset + " longer than 4 MiB";
    case EResult::FileError:
      return r.sText;
    case EResult::Read:
    case EResult::Write:
      // With bBom set, sText "UTF-8" and nValue 300, this gives "BOM + UTF-8 length 300".
      return std::string(r.bBom ? "BOM + " : "") + r.sText + " length " + std::to_string(r.nValue);
    case EResult::ConvertedTo:
      return "to " + r.sText;
    case EResult::ConvertedFrom:
      return r.sText + " to";
    case EResult::NullsRemoved:
      return "removed " + sOffset + " nulls";
    case EResult::ConversionLoss:
      return "(chars lost in conversion!)";
    case EResult::Utf8Detection:
      return "(used UTF-8 detection)";
    case EResult::EndianSwap:
      return "endian swap";
    case EResult::TruncationError:
      return "encoding " + r.sText + " adjustment error";
  }
  return {};
}

// Appends ' name="value"' with a leading space, so consecutive calls produce separated attributes.
// The value is escaped, but the name is copied as is.
void AppendAttribute(std::string& s, const char* pszName, std::string_view svValue) {
  s += ' ';
  s += pszName;
  s += "=\"";
  AppendEscaped(s, svValue, true);
  s += '"';
}

}  // namespace

// Indexes kNames directly, so e must be one of the declared enumerators.
std::string_view CResultList::svName(EResult e) { return kNames[static_cast<int>(e)].pszName; }

void CResultList::Clear() {
  m_aResults.clear();
  m_nParseProblems = 0;
}

void CResultList::Add(SResult r) { m_aResults.push_back(std::move(r)); }

void CResultList::AddParseProblem(EResult e, std::string_view sTag, std::uint64_t nOffset,
                                  std::uint64_t nOffset2) {
  // The count rises before the limit test, so nParseProblems and bHasParseProblem include dropped
  // problems. With a limit of 100, the 101st call makes the count 101 and returns without storing
  // a record.
  if (++m_nParseProblems > kMaxParseProblems) return;
  SResult r(e, std::string(sTag), nOffset);
  r.nValue2 = nOffset2;
  m_aResults.push_back(std::move(r));
}

// Elements are concatenated with no separator and no enclosing root element.
std::string CResultList::sXml() const {
  std::string s;
  for (const SResult& r : m_aResults) {
    s += '<';
    s += svName(r.eType);
    switch (r.eType) {
      case EResult::LoneEndTag:
      case EResult::UnendedStartTag:
        AppendAttribute(s, "tagname", r.sText);
        AppendAttribute(s, "offset", std::to_string(r.nValue));
        if (r.eType == EResult::UnendedStartTag) AppendAttribute(s, "offset2", std::to_string(r.nValue2));
        break;
      case EResult::RootHasSibling:
      case EResult::NoRootElement:
      case EResult::ConversionLoss:
      case EResult::Utf8Detection:
      case EResult::EndianSwap:
        break;
      case EResult::FileError:
        AppendAttribute(s, "msg", r.sText);
        break;
      case EResult::Read:
      case EResult::Write:
        AppendAttribute(s, "encoding", r.sText);
        AppendAttribute(s, "length", std::to_string(r.nValue));
        if (r.bBom) AppendAttribute(s, "bom", "1");
        break;
      case EResult::ConvertedTo:
      case EResult::ConvertedFrom:
      case EResult::TruncationError:
        AppendAttribute(s, "encoding", r.sText);
        break;
      case EResult::NullsRemoved:
        AppendAttribute(s, "count", std::to_string(r.nValue));
        break;
      // Reached by the syntax kinds, whose nValue is the offset of the problem.
      default:
        AppendAttribute(s, "offset", std::to_string(r.nValue));
        break;
    }
    s += "/>";
  }
  return s;
}

std::string CResultList::sText() const {
  std::string s;
  for (const SResult& r : m_aResults) {
    // The separator goes before each text except the first, so there is no leading or trailing
    // space.
    if (!s.empty()) s += ' ';
    s += ResultText(r);
  }
  return s;
}

}  // namespace NXml
