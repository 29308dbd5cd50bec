// The host's tagged value: parameters, results and errors cross the module
// boundary in it. Header-only so that host and module share one definition;
// both sides are built with the same compiler and standard library.
#pragma once
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "webservice/systemtime.h"

enum EHostVariantTag : std::uint16_t {
  HV_EMPTY = 0,
  HV_INT32 = 1,
  HV_PSZ = 2,        // pointer to NUL-terminated text, not owned
  HV_INT64 = 3,
  HV_DOUBLE = 4,
  HV_BOOL = 5,
  HV_FLOAT = 6,
  HV_DATETIME = 7,
  HV_DATE = 8,
  HV_TIME = 9,
  HV_BYTES = 10,
  HV_LIST = 11,
  HV_BYTES2 = 13,    // second byte-buffer form, read like 10
  HV_FILE = 14,      // file name plus its bytes, loaded or not yet loaded
  HV_UINT64 = 15,
  HV_TEXT = 17,      // text held inline
  HV_UINT32 = 18,
  HV_ELEMTEXT = 19,  // text of an element list
  HV_OPAQUE = 20,    // host-private value, no text form
  HV_ROWS = 21,      // list of rows
  HV_STRINGOBJ = 22, // pointer to a string object, not owned
  HV_ERROR = 65535,
};

class CHostVariant {
 public:
  CHostVariant() = default;
  explicit CHostVariant(const char* psz) { SetText(psz ? psz : ""); }
  explicit CHostVariant(const std::string& s) { SetText(s); }
  static CHostVariant FromInt64(std::int64_t n) {
    CHostVariant v;
    v.SetInt64(n);
    return v;
  }
  static CHostVariant FromUInt64(std::uint64_t n) {
    CHostVariant v;
    v.SetUInt64(n);
    return v;
  }

  std::uint16_t nTag() const { return m_nTag; }
  bool bIsEmpty() const { return m_nTag == HV_EMPTY; }
  bool bIsError() const { return m_nTag == HV_ERROR; }
  bool bIsBytes() const { return m_nTag == HV_BYTES || m_nTag == HV_BYTES2; }
  bool bIsFile() const { return m_nTag == HV_FILE; }
  bool bIsList() const { return m_nTag == HV_LIST || m_nTag == HV_ROWS; }
  bool bIsTextForm() const {
    return m_nTag == HV_PSZ || m_nTag == HV_TEXT || m_nTag == HV_ELEMTEXT || m_nTag == HV_STRINGOBJ;
  }

  void Clear() {
    m_nTag = HV_EMPTY;
    m_n = 0;
    m_d = 0;
    m_st = {};
    m_s.clear();
    m_ab.clear();
    m_aList.clear();
    m_bFileLoaded = false;
    m_psz = nullptr;
    m_pStr = nullptr;
  }

  // Setters: each replaces the whole value.
  void SetInt32(std::int32_t n) { Reset(HV_INT32); m_n = static_cast<std::uint64_t>(static_cast<std::int64_t>(n)); }
  void SetUInt32(std::uint32_t n) { Reset(HV_UINT32); m_n = n; }
  void SetInt64(std::int64_t n) { Reset(HV_INT64); m_n = static_cast<std::uint64_t>(n); }
  void SetUInt64(std::uint64_t n) { Reset(HV_UINT64); m_n = n; }
  void SetDouble(double d) { Reset(HV_DOUBLE); m_d = d; }
  void SetFloat(float f) { Reset(HV_FLOAT); m_d = f; }
  void SetBool(bool b) { Reset(HV_BOOL); m_n = b ? 1 : 0; }
  void SetText(std::string s) { Reset(HV_TEXT); m_s = std::move(s); }
  void SetPsz(const char* psz) { Reset(HV_PSZ); m_psz = psz; }
  void SetStringObject(const std::string* p) { Reset(HV_STRINGOBJ); m_pStr = p; }
  void SetDateTime(const SSystemTime& st, std::uint16_t tag = HV_DATETIME) { Reset(tag); m_st = st; }
  void SetBytes(std::vector<std::uint8_t> ab) { Reset(HV_BYTES); m_ab = std::move(ab); }
  void SetBytes(const void* p, std::size_t n) {
    auto* b = static_cast<const std::uint8_t*>(p);
    SetBytes(std::vector<std::uint8_t>(b, b + n));
  }
  // A file value: the name, and its bytes when already loaded.
  void SetFile(std::string sName, std::vector<std::uint8_t> ab, bool bLoaded) {
    Reset(HV_FILE);
    m_s = std::move(sName);
    m_ab = std::move(ab);
    m_bFileLoaded = bLoaded;
  }
  void SetList(std::vector<CHostVariant> a, std::uint16_t tag = HV_LIST) { Reset(tag); m_aList = std::move(a); }
  void SetError(std::uint32_t dwCode, std::string sMessage) {
    Reset(HV_ERROR);
    m_n = dwCode;
    m_s = std::move(sMessage);
  }

  // Readers.
  std::uint32_t dwErrorCode() const { return m_nTag == HV_ERROR ? static_cast<std::uint32_t>(m_n) : 0; }
  const std::string& sErrorMessage() const { return m_s; }
  bool bGetBool() const { return m_n != 0; }
  double dGetDouble() const { return m_d; }
  const SSystemTime& stGet() const { return m_st; }
  const std::vector<std::uint8_t>& abBytes() const { return m_ab; }
  std::vector<std::uint8_t>& abBytes() { return m_ab; }
  const std::string& sFileName() const { return m_s; }
  bool bFileLoaded() const { return m_bFileLoaded; }
  void SetFileLoaded(std::vector<std::uint8_t> ab) { m_ab = std::move(ab); m_bFileLoaded = true; }
  const std::vector<CHostVariant>& aList() const { return m_aList; }
  std::vector<CHostVariant>& aList() { return m_aList; }

  // The text a text form holds, without conversion; null for other forms.
  const char* pszText() const {
    switch (m_nTag) {
      case HV_PSZ: return m_psz ? m_psz : "";
      case HV_TEXT:
      case HV_ELEMTEXT: return m_s.c_str();
      case HV_STRINGOBJ: return m_pStr ? m_pStr->c_str() : "";
      default: return nullptr;
    }
  }

  // Integer read of the integer forms; text forms are parsed as unsigned 64-bit
  // numbers ("0x" hex, "0z" base 32, else decimal; the text must be used up or
  // followed by exactly "|") and, on success, the variant becomes that number.
  bool bGetUInt64(std::uint64_t& n) {
    switch (m_nTag) {
      case HV_INT32:
      case HV_UINT32:
      case HV_INT64:
      case HV_UINT64:
      case HV_BOOL: n = m_n; return true;
      default: break;
    }
    const char* psz = pszText();
    if (!psz || !bParseUInt64(psz, n)) return false;
    SetUInt64(n);
    return true;
  }

  static bool bParseUInt64(const char* psz, std::uint64_t& nOut) {
    unsigned base = 10;
    if (psz[0] == '0' && (psz[1] == 'x' || psz[1] == 'X')) { base = 16; psz += 2; }
    else if (psz[0] == '0' && (psz[1] == 'z' || psz[1] == 'Z')) { base = 32; psz += 2; }
    std::uint64_t n = 0;
    int nDigits = 0;
    for (; *psz && *psz != '|'; ++psz, ++nDigits) {
      unsigned d;
      char c = *psz;
      if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'z') d = static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'Z') d = static_cast<unsigned>(c - 'A' + 10);
      else return false;
      if (d >= base) return false;
      if (n > (UINT64_MAX - d) / base) return false;  // overflow
      n = n * base + d;
    }
    if (nDigits == 0) return false;
    if (*psz == '|' && psz[1] != '\0') return false;
    nOut = n;
    return true;
  }

  // The text form of the value; false for forms without one.
  bool bGetText(std::string& s) const {
    s.clear();
    char buf[64];
    switch (m_nTag) {
      case HV_PSZ: s = pszText(); return true;
      // Texts held with their length keep every byte, NUL included.
      case HV_TEXT:
      case HV_ELEMTEXT: s = m_s; return true;
      case HV_STRINGOBJ: if (m_pStr) s = *m_pStr; return true;
      case HV_INT32:
      case HV_INT64: s = std::to_string(static_cast<std::int64_t>(m_n)); return true;
      case HV_UINT32:
      case HV_UINT64: s = std::to_string(m_n); return true;
      case HV_BOOL: s.assign(1, m_n ? '1' : '0'); return true;
      case HV_DOUBLE: s = FloatText(m_d, 6); return true;
      case HV_FLOAT: s = FloatText(m_d, 5); return true;
      case HV_DATETIME:
        std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d", m_st.wYear, m_st.wMonth, m_st.wDay,
                      m_st.wHour, m_st.wMinute, m_st.wSecond);
        s = buf;
        return true;
      case HV_DATE:
        std::snprintf(buf, sizeof buf, "%04d%02d%02d", m_st.wYear, m_st.wMonth, m_st.wDay);
        s = buf;
        return true;
      case HV_TIME: {
        bool bValidTime = m_st.wHour < 24 && m_st.wMinute < 60 && m_st.wSecond < 60;
        if (m_st.wYear == 0 && m_st.wMonth == 0 && m_st.wDayOfWeek == 0 && bValidTime) {
          unsigned nHours = m_st.wHour + 24u * m_st.wDay;
          if (nHours >= 100) return true;  // a duration of 100 hours has no text
          std::snprintf(buf, sizeof buf, "%02u%02d%02d", nHours, m_st.wMinute, m_st.wSecond);
        } else {
          std::snprintf(buf, sizeof buf, "%02d%02d%02d", m_st.wHour, m_st.wMinute, m_st.wSecond);
        }
        s = buf;
        return true;
      }
      case HV_LIST:
        for (std::size_t i = 0; i < m_aList.size(); ++i) {
          std::string sItem;
          m_aList[i].bGetText(sItem);
          if (i) s += '|';
          s += sItem;
        }
        return true;
      case HV_ROWS:
        AppendRows(s);
        return true;
      default: return false;
    }
  }

  std::string sText() const {
    std::string s;
    bGetText(s);
    return s;
  }

 private:
  void Reset(std::uint16_t tag) {
    Clear();
    m_nTag = tag;
  }

  // Fixed notation in the "C" locale, scientific when the fixed form is too long.
  static std::string FloatText(double d, int nPrecision) {
    char buf[48];
    auto r = std::to_chars(buf, buf + 32, d, std::chars_format::fixed, nPrecision);
    if (r.ec == std::errc()) return std::string(buf, r.ptr);
    r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific, 6);
    return std::string(buf, r.ptr);
  }

  void AppendRows(std::string& s) const {
    bool bRowOpen = false;
    for (const CHostVariant& v : m_aList) {
      if (v.bIsList()) {
        if (bRowOpen) { s += "\r\n"; bRowOpen = false; }
        v.AppendRowFields(s);
        s += "\r\n";
      } else {
        if (bRowOpen) s += ';';
        AppendQuoted(s, v.sText());
        bRowOpen = true;
      }
    }
    if (bRowOpen) s += "\r\n";
  }
  void AppendRowFields(std::string& s) const {
    for (std::size_t i = 0; i < m_aList.size(); ++i) {
      if (i) s += ';';
      AppendQuoted(s, m_aList[i].sText());
    }
  }
  static void AppendQuoted(std::string& s, const std::string& sField) {
    s += '"';
    for (char c : sField) {
      if (c == '"') s += '"';
      s += c;
    }
    s += '"';
  }

  std::uint16_t m_nTag = HV_EMPTY;
  std::uint64_t m_n = 0;  // integer forms, boolean, error code
  double m_d = 0;
  SSystemTime m_st{};
  std::string m_s;  // inline text, file name, error message
  std::vector<std::uint8_t> m_ab;  // byte buffer, file content
  std::vector<CHostVariant> m_aList;
  bool m_bFileLoaded = false;
  const char* m_psz = nullptr;
  const std::string* m_pStr = nullptr;
};
