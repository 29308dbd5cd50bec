// quirn's commands: each lives in its own cmd_<name>.cpp and registers itself
// with a static CQuirnCommand, so adding a command touches no other file.
#pragma once
#include <string>
#include <vector>

class InterfModule;

struct SQuirnContext {
  InterfModule* pModule = nullptr;  // null for commands that do not need the module
  std::vector<std::string> aArgs;   // the arguments after the command name
};

using PFN_QUIRN_COMMAND = int (*)(SQuirnContext& ctx);
// Prints what `quirn help COMMAND` and `quirn COMMAND --help` show after the
// usage line: every option and sub-command, each as it is typed.
using PFN_QUIRN_HELP = void (*)();

class CQuirnCommand {
 public:
  // bNeedsModule: quirn loads WEBSERVICE.so and runs the handshake first.
  CQuirnCommand(const char* pszName, const char* pszUsage, PFN_QUIRN_COMMAND pfnRun, bool bNeedsModule,
                PFN_QUIRN_HELP pfnHelp = nullptr);
  // pszHelpText: the whole of `quirn COMMAND --help`, its usage line included.
  CQuirnCommand(const char* pszName, const char* pszUsage, PFN_QUIRN_COMMAND pfnRun, bool bNeedsModule,
                const char* pszHelpText);
  static const std::vector<const CQuirnCommand*>& All();
  static const CQuirnCommand* Find(const std::string& sName);

  const char* pszName;
  const char* pszUsage;
  PFN_QUIRN_COMMAND pfnRun;
  bool bNeedsModule;
  PFN_QUIRN_HELP pfnHelp = nullptr;   // null: the usage line says it all
  const char* pszHelpText = nullptr;  // set: printed in place of the usage line and pfnHelp

  // The usage line, then the details of pfnHelp.
  void PrintHelp() const;
};

// Exit statuses: 0 success, 1 failure, 2 usage error (quirn ebics: 3 no data).
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;
