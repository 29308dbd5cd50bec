/*
 * Reads a path text into steps and walks a parsed tree with them, counting the nodes reached.
 * CPathReader moves one cursor through the path and fills SPathStep values. Each condition gets
 * its own list of steps, read by the same name rules. CWalker then goes down from a start node:
 * arrays are passed through, a step's name picks members, and a condition reruns the walk on its
 * left path and compares the single value it finds with the literal. Each loop stops once it has
 * counted two, so FindPath only has to tell none, one and several apart.
 */
#include "json/jsonpath.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "foundation/textutil.h"
#include "json/jsonwriter.h"

namespace NJSON {
namespace {

// ---- syntax ----

class CPathReader {
 public:
  explicit CPathReader(std::string_view s) : m_s(s) {}
  bool bPath(std::vector<SPathStep>& aSteps);

 private:
  bool bAt(char c) const { return m_i < m_s.size() && m_s[m_i] == c; }
  bool bEnd() const { return m_i >= m_s.size(); }
  bool bName(std::string& sOut, bool& bQuoted);
  bool bStep(SPathStep& step);
  bool bCondition(SPathCondition& cond);
  bool bOperator(EPathOp& eOp);

  std::string_view m_s;
  std::size_t m_i = 0;
};

// The NUL test is needed because strchr also finds the string's own terminator, so a NUL byte in a
// name would otherwise count as a stop.
bool bStops(char c) { return c != '\0' && std::strchr("/[]^$*<=>!", c) != nullptr; }

bool CPathReader::bPath(std::vector<SPathStep>& aSteps) {
  // The leading slash is optional; an empty path or "/" alone leaves no steps, and nWalk then
  // reports the start node as the match.
  if (bAt('/')) ++m_i;
  if (bEnd()) return true;  // the start node itself
  for (;;) {
    if (aSteps.size() == kMaxPathSteps) return false;
    if (!bStep(aSteps.emplace_back())) return false;
    if (bEnd()) return true;
    // After a step only "/" or the end may follow, so "a]b" fails here.
    if (!bAt('/')) return false;
    ++m_i;
  }
}

// Plain bytes up to a stop character, and "..." parts with \" for a quote.
bool CPathReader::bName(std::string& sOut, bool& bQuoted) {
  bQuoted = false;
  // Unquoted bytes stop at a stop character, but quoted parts may hold them: a"/b"c reads as the
  // name a/bc, with bQuoted set.
  while (!bEnd() && !bStops(m_s[m_i])) {
    char c = m_s[m_i++];
    if (c != '"') {
      sOut += c;
      continue;
    }
    bQuoted = true;
    for (;;) {
      if (bEnd()) return false;
      c = m_s[m_i++];
      if (c == '"') break;
      // Only a quote can be escaped; any other backslash is kept, so \n stays two bytes.
      if (c == '\\' && bAt('"')) c = m_s[m_i++];
      sOut += c;
    }
  }
  return true;
}

bool CPathReader::bStep(SPathStep& step) {
  bool bQuoted = false;
  if (bAt('*')) {
    step.bAny = true;
    ++m_i;
  } else if (!bName(step.sName, bQuoted) || (step.sName.empty() && !bQuoted)) {
    return false;
  }
  // Each bracket adds one more condition, and bConditions requires all of them to hold.
  while (bAt('[')) {
    ++m_i;
    if (!bCondition(step.aConditions.emplace_back())) return false;
  }
  return true;
}

bool CPathReader::bCondition(SPathCondition& cond) {
  if (bAt('@')) ++m_i;
  for (;;) {
    // The left path is only names; "*" is a stop character, so it reads as an empty unquoted name
    // and fails.
    SPathStep& step = cond.aLeft.emplace_back();
    bool bQuoted = false;
    if (!bName(step.sName, bQuoted) || (step.sName.empty() && !bQuoted)) return false;
    if (!bAt('/')) break;
    ++m_i;
  }
  bool bQuoted = false;
  // The literal may be empty: [a=] compares with empty text.
  if (!bOperator(cond.eOp) || !bName(cond.sLiteral, bQuoted) || !bAt(']')) return false;
  ++m_i;
  return true;
}

bool CPathReader::bOperator(EPathOp& eOp) {
  struct SOp {
    const char* psz;
    EPathOp e;
  };
  // The two-byte operators come first; otherwise "<=" would match "<", and the "=" left over would
  // end an empty literal, failing at the missing "]".
  static constexpr SOp kOps[] = {
      {"!=", EPathOp::NotEqual}, {"<=", EPathOp::LessEqual}, {">=", EPathOp::GreaterEqual},
      {"^=", EPathOp::Begins},   {"$=", EPathOp::Ends},      {"*=", EPathOp::Contains},
      {"=", EPathOp::Equal},     {"<", EPathOp::Less},       {">", EPathOp::Greater}};
  for (const SOp& op : kOps) {
    std::size_t n = std::strlen(op.psz);
    // substr shortens at the end of the path, so the comparison never reads past it.
    if (m_s.substr(m_i, n) == op.psz) {
      m_i += n;
      eOp = op.e;
      return true;
    }
  }
  return false;
}

// ---- comparison ----

bool bReadsAsNumber(std::string_view s, double& d) {
  if (s.empty()) return false;
  auto r = std::from_chars(s.data(), s.data() + s.size(), d);
  // The whole text must be read and the result must be finite: from_chars takes no leading blank
  // or "+", and "inf" or "nan" are refused by isfinite.
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(d);
}

// The text a condition sees: texts as they are, other values as written.
std::string ValueText(const CJsonTree& tree, const CNoeudJSON& nd) {
  switch (nd.eType) {
    case EValueType::Null:
      return "null";
    case EValueType::Bool:
      return nd.value.b ? "true" : "false";
    case EValueType::Int64:
      return std::to_string(nd.value.n);
    case EValueType::Double: {
      std::string s;
      // The decimals recorded at parse time are kept, so a source 1.50 is compared as "1.50".
      AppendDouble(s, nd.value.d, nd.dwDecimals);
      return s;
    }
    case EValueType::Text:
    case EValueType::NumberText:
      break;
  }
  return std::string(tree.svText(nd));
}

std::string Folded(std::string_view s) {
  // Each byte is folded on its own, so the length stays the same, which bCompare relies on when it
  // takes positions from the sizes.
  std::string sOut(s);
  for (char& c : sOut)
    c = static_cast<char>(NText::UpperCase(NText::StripAccent(static_cast<unsigned char>(c))));
  return sOut;
}

bool bOrder(int n, EPathOp eOp) {
  switch (eOp) {
    case EPathOp::Equal:
      return n == 0;
    case EPathOp::NotEqual:
      return n != 0;
    case EPathOp::Less:
      return n < 0;
    case EPathOp::LessEqual:
      return n <= 0;
    case EPathOp::Greater:
      return n > 0;
    case EPathOp::GreaterEqual:
      return n >= 0;
    default:
      return false;
  }
}

bool bCompare(const std::string& sValue, EPathOp eOp, const std::string& sLiteral) {
  double dValue = 0, dLiteral = 0;
  const bool bSubText = eOp == EPathOp::Begins || eOp == EPathOp::Ends || eOp == EPathOp::Contains;
  // Numbers are compared only when both sides read as numbers: with the literal 10, the value
  // "9.5" gives -1, so "<" holds, and "1.0" equals "1".
  if (!bSubText && bReadsAsNumber(sLiteral, dLiteral) && bReadsAsNumber(sValue, dValue))
    return bOrder(dValue < dLiteral ? -1 : (dValue > dLiteral ? 1 : 0), eOp);
  if (!bSubText)
    return bOrder(NText::CompareText(sValue, sLiteral, NText::kCompareIgnoreCaseAndAccents), eOp);
  const std::string a = Folded(sValue), b = Folded(sLiteral);
  // A longer literal can never match, and this test also keeps a.size() - b.size() from wrapping;
  // an empty literal matches all three operators.
  if (b.size() > a.size()) return false;
  if (eOp == EPathOp::Begins) return a.compare(0, b.size(), b) == 0;
  if (eOp == EPathOp::Ends) return a.compare(a.size() - b.size(), b.size(), b) == 0;
  return a.find(b) != std::string::npos;
}

// ---- walk ----

class CWalker {
 public:
  explicit CWalker(const CJsonTree& tree) : m_tree(tree) {}
  // Number of matches, stopping at 2; nFound holds the last one.
  int nWalk(std::uint32_t n, const std::vector<SPathStep>& aSteps, std::size_t i,
            std::uint32_t& nFound) const;

 private:
  int nCandidate(std::uint32_t n, const std::vector<SPathStep>& aSteps, std::size_t i,
                 std::uint32_t& nFound) const;
  bool bConditions(std::uint32_t n, const SPathStep& step) const;

  const CJsonTree& m_tree;
};

int CWalker::nWalk(std::uint32_t n, const std::vector<SPathStep>& aSteps, std::size_t i,
                   std::uint32_t& nFound) const {
  if (i == aSteps.size()) {
    nFound = n;
    return 1;
  }
  const CNoeudJSON& nd = m_tree.node(n);
  const SPathStep& step = aSteps[i];
  int nCount = 0;
  // Once two matches are known the scan stops; a nested call can still push the total past two,
  // and callers treat that the same as two.
  for (std::uint32_t k = 0; k < nd.nKidCount && nCount < 2; ++k) {
    const std::uint32_t nKid = m_tree.nKid(nd, k);
    // An array element is tried again at the same step, so arrays nested in arrays are flattened;
    // member names must match byte for byte, unlike conditions.
    if (nd.nKind == kKindArray)
      nCount += nWalk(nKid, aSteps, i, nFound);  // each element, same step
    else if (step.bAny || m_tree.svName(m_tree.node(nKid)) == step.sName)
      nCount += nCandidate(nKid, aSteps, i, nFound);
  }
  return nCount;
}

// Member n matched the name of step i; an array named with conditions stands
// for its elements.
int CWalker::nCandidate(std::uint32_t n, const std::vector<SPathStep>& aSteps, std::size_t i,
                        std::uint32_t& nFound) const {
  const SPathStep& step = aSteps[i];
  const CNoeudJSON& nd = m_tree.node(n);
  // With no conditions the member itself goes on, and a later step opens an array anyway; with
  // conditions each element is tested: items[id=3]/name keeps only the elements whose id is 3.
  if (nd.nKind != kKindArray || step.aConditions.empty())
    return bConditions(n, step) ? nWalk(n, aSteps, i + 1, nFound) : 0;
  int nCount = 0;
  for (std::uint32_t k = 0; k < nd.nKidCount && nCount < 2; ++k) {
    const std::uint32_t nKid = m_tree.nKid(nd, k);
    if (bConditions(nKid, step)) nCount += nWalk(nKid, aSteps, i + 1, nFound);
  }
  return nCount;
}

bool CWalker::bConditions(std::uint32_t n, const SPathStep& step) const {
  for (const SPathCondition& cond : step.aConditions) {
    std::uint32_t nMember = kNoNode;
    // The left path must reach exactly one node, and that node must be a value; a missing member
    // fails, even for "!=".
    if (nWalk(n, cond.aLeft, 0, nMember) != 1) return false;
    const CNoeudJSON& nd = m_tree.node(nMember);
    if (nd.nKind != kKindValue || !bCompare(ValueText(m_tree, nd), cond.eOp, cond.sLiteral)) return false;
  }
  return true;
}

}  // namespace

bool bParsePath(std::string_view sPath, std::vector<SPathStep>& aSteps) {
  aSteps.clear();
  return CPathReader(sPath).bPath(aSteps);
}

EPathResult FindPath(const CJsonTree& tree, std::uint32_t nStart, const std::vector<SPathStep>& aSteps,
                     std::uint32_t& nFound) {
  // With no steps, nWalk returns the start node itself.
  if (tree.bEmpty() || nStart == kNoNode) return EPathResult::NoMatch;
  std::uint32_t n = kNoNode;
  int nCount = CWalker(tree).nWalk(nStart, aSteps, 0, n);
  if (nCount == 0) return EPathResult::NoMatch;
  if (nCount > 1) return EPathResult::Ambiguous;
  // nFound is written only on Found; on the other results the caller's value is left untouched.
  nFound = n;
  return EPathResult::Found;
}

}  // namespace NJSON
