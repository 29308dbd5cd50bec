// A stand-in host installed in the module's host bridge for the life of a
// test: message numbers give the real French texts of the string table, and
// clients get a host object with settings, without loading the module.
#pragma once
#include <string>

#include "host/standinhost.h"

namespace NTestSupport {

class CScopedHost {
 public:
  explicit CScopedHost(NHost::SStandInHostConfig config = {});
  ~CScopedHost();  // puts the bridge back as it was
  CScopedHost(const CScopedHost&) = delete;
  CScopedHost& operator=(const CScopedHost&) = delete;

  NHost::CStandInHost& Host() { return m_host; }
  // Held by the fixture; a client that keeps it adds its own reference.
  IHostObject* pHostObject() { return m_pHostObject; }
  // A setting the host object answers (wins over the environment).
  void SetSetting(const std::string& sKey, const std::string& sValue) { m_host.Settings().Set(sKey, sValue); }

 private:
  NHost::CStandInHost m_host;
  IHostObject* m_pHostObject;
  IHostServices* m_pPreviousServices;
  PFN_FORMAT_MESSAGE m_pfnPreviousFormat;
  PFN_FORMAT_MESSAGE_TEXT m_pfnPreviousFormatText;
  const SModuleResources* m_pPreviousResources;
  std::string m_sPreviousLabel;
};

}  // namespace NTestSupport
