// Upload order data as they are signed and sent, produced block by block
// from what the host handed over: a file of some hundred megabytes is read
// where it lies and never held a second time in its prepared form.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace NEbics {

class COrderDataBlocks {
 public:
  enum class EPreparation {
    kAsIs,          // sent byte for byte
    kPainFromAnsi,  // a host text: ANSI code page to UTF-8, CR, LF and TAB left out
    kPainUtf8,      // bytes already in UTF-8: CR, LF and TAB left out
  };
  // Source bytes per block (blocks of a multi-byte code page may be longer).
  static constexpr std::size_t kBlockSize = 1u << 20;

  // Bytes of a pain file go on one line when they are UTF-8 text; anything
  // else (a ZIP container, a file in another code page) goes as it is.
  static EPreparation ePainBytes(std::string_view sData);

  // Data the caller keeps alive until the upload is over.
  void SetView(std::string_view sData, EPreparation ePreparation);
  // Data kept here.
  void SetOwned(std::string sData, EPreparation ePreparation);
  void SetPreparation(EPreparation ePreparation) { m_ePreparation = ePreparation; }
  std::string_view sSource() const { return m_bOwned ? std::string_view(m_sOwned) : m_sView; }
  std::size_t nSourceSize() const { return sSource().size(); }
  // True when nothing is left to send once the data are prepared.
  bool bPreparedEmpty() const;

  // The prepared data from the start, block by block; false at the end. A
  // block stays valid until the next call.
  void Rewind() { m_nAt = 0; }
  bool bNext(std::string_view& sBlock);
  // The prepared data in one string (small data and checks).
  std::string sPrepared();
  void Release();

 private:
  std::size_t nBlockEnd(std::size_t nStart) const;

  std::string m_sOwned;
  std::string_view m_sView;
  bool m_bOwned = false;
  EPreparation m_ePreparation = EPreparation::kAsIs;
  std::size_t m_nAt = 0;
  std::string m_sBlock;
};

}  // namespace NEbics
