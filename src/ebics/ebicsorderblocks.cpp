/*
 * Cuts upload data into blocks of about kBlockSize source bytes and prepares each block: either as
 * it is, or as UTF-8 with CR, LF and TAB left out. The source is either a caller's view or an
 * owned string. SetView and SetOwned call Release first, which also rewinds. bNext moves m_nAt
 * forward through nBlockEnd. For ANSI text, nBlockEnd moves the cut to a point where conversion
 * cannot split a character. m_sBlock holds the prepared block until the next call. sPrepared walks
 * the blocks from Rewind and rewinds again, so a later bNext starts at the beginning.
 */
#include "ebics/ebicsorderblocks.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "foundation/codepage.h"

namespace NEbics {
namespace {

constexpr std::string_view kPainDropped = "\r\n\t";

bool bPainDropped(char c) { return c == '\r' || c == '\n' || c == '\t'; }

// Where a host text may be cut without changing its conversion.
enum class EBorder { kAnywhere, kAfterLineFeed, kNowhere };

EBorder eBorderOf(std::uint32_t nCodePage) {
  // One byte per character (UTF-8 passes through as it is).
  if (nCodePage == NText::kCodePageUtf8 || nCodePage == 874 || (nCodePage >= 1250 && nCodePage <= 1258) ||
      (nCodePage >= 28591 && nCodePage <= 28605))
    return EBorder::kAnywhere;
  // Double-byte pages and GB 18030: no byte of a longer character is a line
  // feed, and nothing carries over from one line to the next.
  if (nCodePage == 932 || nCodePage == 936 || nCodePage == 949 || nCodePage == 950 || nCodePage == 1361 ||
      nCodePage == 54936)
    return EBorder::kAfterLineFeed;
  // Shift states, UTF-16, UTF-7...: converted in one piece.
  return EBorder::kNowhere;
}

}  // namespace

COrderDataBlocks::EPreparation COrderDataBlocks::ePainBytes(std::string_view sData) {
  // A NUL byte keeps the data as it is, even when the rest is valid UTF-8.
  if (std::memchr(sData.data(), '\0', sData.size()) || !NText::IsValidUtf8(sData)) return EPreparation::kAsIs;
  return EPreparation::kPainUtf8;
}

void COrderDataBlocks::SetView(std::string_view sData, EPreparation ePreparation) {
  Release();
  m_sView = sData;
  m_ePreparation = ePreparation;
}

void COrderDataBlocks::SetOwned(std::string sData, EPreparation ePreparation) {
  Release();
  m_sOwned = std::move(sData);
  m_bOwned = true;
  m_ePreparation = ePreparation;
}

bool COrderDataBlocks::bPreparedEmpty() const {
  // Every other byte gives at least one byte in UTF-8.
  return m_ePreparation == EPreparation::kAsIs
             ? sSource().empty()
             : sSource().find_first_not_of(kPainDropped) == std::string_view::npos;
}

// Suppose 3,000,000 bytes on a double-byte page with the last LF before byte 1,048,576 at
// 1,048,500: the block then ends at 1,048,501. With no LF in the block, the search goes forward,
// so a block can exceed kBlockSize, and with no LF at all the rest forms one block.
std::size_t COrderDataBlocks::nBlockEnd(std::size_t nStart) const {
  std::string_view s = sSource();
  std::size_t nEnd = std::min(s.size(), nStart + kBlockSize);
  if (nEnd == s.size() || m_ePreparation != EPreparation::kPainFromAnsi) return nEnd;
  switch (eBorderOf(NText::AnsiCodePage())) {
    case EBorder::kAnywhere:
      return nEnd;
    case EBorder::kAfterLineFeed: {
      // The search starts at nEnd - 1 so a LF on the block's last byte keeps the block full
      // length.
      std::size_t nLf = s.rfind('\n', nEnd - 1);
      if (nLf == std::string_view::npos || nLf < nStart) nLf = s.find('\n', nEnd);
      return nLf == std::string_view::npos ? s.size() : nLf + 1;
    }
    case EBorder::kNowhere:
      break;
  }
  return s.size();
}

bool COrderDataBlocks::bNext(std::string_view& sBlock) {
  std::string_view s = sSource();
  if (m_nAt >= s.size()) {
    // Swapping with an empty string gives the block buffer's memory back once the data are done.
    std::string().swap(m_sBlock);
    return false;
  }
  std::size_t nEnd = nBlockEnd(m_nAt);
  std::string_view sPart = s.substr(m_nAt, nEnd - m_nAt);
  m_nAt = nEnd;
  switch (m_ePreparation) {
    case EPreparation::kAsIs:
      sBlock = sPart;
      return true;
    case EPreparation::kPainFromAnsi:
      m_sBlock = NText::AnsiToUtf8Dropping(sPart, kPainDropped);
      break;
    case EPreparation::kPainUtf8:
      // The block is sized to the whole part, the kept bytes are copied, and it is then shrunk to
      // the count copied. m_sBlock is reused, so its capacity carries over between blocks.
      m_sBlock.resize(sPart.size());
      m_sBlock.resize(static_cast<std::size_t>(
          std::remove_copy_if(sPart.begin(), sPart.end(), m_sBlock.begin(), bPainDropped) -
          m_sBlock.begin()));
      break;
  }
  sBlock = m_sBlock;
  return true;
}

std::string COrderDataBlocks::sPrepared() {
  std::string sAll;
  std::string_view sBlock;
  Rewind();
  while (bNext(sBlock)) sAll += sBlock;
  Rewind();
  return sAll;
}

// The swaps give back both buffers' capacity. m_ePreparation is kept.
void COrderDataBlocks::Release() {
  std::string().swap(m_sOwned);
  std::string().swap(m_sBlock);
  m_sView = {};
  m_bOwned = false;
  m_nAt = 0;
}

}  // namespace NEbics
