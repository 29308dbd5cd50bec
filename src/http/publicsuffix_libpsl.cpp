#include <libpsl.h>

#include <string>

#include "http/publicsuffix.h"

namespace NHTTP {

namespace {

// The newest of the library's built-in list and the system's file, loaded
// once per process; the library's compact built-in data otherwise.
const psl_ctx_t* List() {
  static const psl_ctx_t* const pList = [] {
    psl_ctx_t* p = psl_latest(nullptr);
    return p ? static_cast<const psl_ctx_t*>(p) : psl_builtin();
  }();
  return pList;
}

}  // namespace

bool bIsPublicSuffix(std::string_view sDomain) {
  const psl_ctx_t* pList = List();
  if (!pList || sDomain.empty()) return false;
  std::string s(sDomain);
  return psl_is_public_suffix2(pList, s.c_str(), PSL_TYPE_ANY | PSL_TYPE_NO_STAR_RULE) != 0;
}

}  // namespace NHTTP
