/*
 * Serves message texts by number. The UTF-8 source is found by binary search, converted to the
 * ANSI code page with normalised line ends and, when the flag is set, the product name replaced.
 * Each result is cached under a mutex, keyed by number, flag and current code page, so the
 * returned pointer stays valid. g_resources hands pszLoadString to the host.
 */
#include "resources/stringtable.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

#include "foundation/codepage.h"
#include "foundation/textutil.h"
#include "resources/messagetable.h"

namespace NResources {
namespace {

std::atomic<bool> g_bReplaceProductName{false};

// std::map nodes never move, so c_str pointers stay valid while entries are added. With the code
// page in the key, a change of code page brings a new conversion and leaves older pointers intact.
struct SCache {
  std::mutex mutex;
  // By number, product-name flag and code page; nodes never move.
  std::map<std::tuple<std::uint32_t, bool, std::uint32_t>, std::string> map;
};
SCache& Cache() {
  static SCache cache;
  return cache;
}

std::string sConvert(const char* pszUtf8, bool bReplaceProductName) {
  std::string s = NText::Utf8ToAnsi(pszUtf8);
  NText::NormaliseLineEnds(s);
  if (bReplaceProductName) NText::ReplaceAll(s, "QUIRN", "KELD Builder");
  return s;
}

const SModuleResources g_resources{&pszLoadString};

}  // namespace

const char* pszMessageUtf8(std::uint32_t nNumber) {
  const SMessageEntry* pEnd = g_aMessages + g_nMessages;
  const SMessageEntry* p = std::lower_bound(
      g_aMessages, pEnd, nNumber, [](const SMessageEntry& e, std::uint32_t n) { return e.nNumber < n; });
  return p != pEnd && p->nNumber == nNumber ? p->pszUtf8 : nullptr;
}

const char* pszLoadString(std::uint32_t nNumber) {
  const char* pszUtf8 = pszMessageUtf8(nNumber);
  if (!pszUtf8) return nullptr;
  // The flag is read once per call; if it changes, new entries go under the other flag value.
  bool bReplace = g_bReplaceProductName.load();
  SCache& cache = Cache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  auto [it, bNew] = cache.map.try_emplace({nNumber, bReplace, NText::AnsiCodePage()});
  // The conversion runs under the lock, so two threads asking for the same number share a single
  // conversion.
  if (bNew) it->second = sConvert(pszUtf8, bReplace);
  return it->second.c_str();
}

void SetReplaceProductName(bool bReplace) { g_bReplaceProductName = bReplace; }

const SModuleResources* pModuleResources() { return &g_resources; }

}  // namespace NResources
