// /etc/mime.types (Debian package media-types): "type ext1 ext2 ..." lines,
// "#" comments.
#include <fstream>
#include <mutex>
#include <sstream>
#include <unordered_map>

#include "http/httptables.h"
#include "http/mimesystem.h"

namespace NHTTP {

namespace {
// One list for the whole process, guarded by its mutex. While bLoaded is false, the next lookup
// reads sPath again.
struct SSystemList {
  std::mutex mutex;
  std::string sPath = "/etc/mime.types";
  bool bLoaded = false;
  std::unordered_map<std::string, std::string> mapByExtension;
};

SSystemList& List() {
  static SSystemList list;
  return list;
}

// A missing or unreadable file leaves the map empty but still marks it loaded, so it is not read
// again until SetSystemMimeTypesFile. Lines whose first word has no "/" are skipped.
void Load(SSystemList& list) {
  list.mapByExtension.clear();
  std::ifstream in(list.sPath);
  std::string sLine;
  while (std::getline(in, sLine)) {
    std::size_t nHash = sLine.find('#');
    if (nHash != std::string::npos) sLine.resize(nHash);
    std::istringstream words(sLine);
    std::string sType, sExt;
    if (!(words >> sType) || sType.find('/') == std::string::npos) continue;
    while (words >> sExt) list.mapByExtension.emplace(sLower(sExt), sType);  // first listing wins
  }
  list.bLoaded = true;
}
}  // namespace

std::string sSystemMimeType(std::string_view sExtension) {
  SSystemList& list = List();
  std::lock_guard<std::mutex> lock(list.mutex);
  if (!list.bLoaded) Load(list);
  auto it = list.mapByExtension.find(sLower(sExtension));
  return it == list.mapByExtension.end() ? std::string() : it->second;
}

// Only marks the list for reloading; the file is read on the next lookup, under the lock.
void SetSystemMimeTypesFile(std::string sPath) {
  SSystemList& list = List();
  std::lock_guard<std::mutex> lock(list.mutex);
  list.sPath = std::move(sPath);
  list.bLoaded = false;
}

}  // namespace NHTTP
