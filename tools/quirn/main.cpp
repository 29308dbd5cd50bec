// quirn: a command-line host for the WEBSERVICE module.
//   quirn [--module PATH] [--settings FILE] <command> [arguments]
// Settings: --settings FILE, else $QUIRN_SETTINGS, else settings.conf in
// quirn's configuration folder; the environment wins over the file.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/moduleloader.h"
#include "quirn/commands.h"
#include "quirn/quirnhost.h"

namespace {

// Global options come before the command. Every word after the command name goes into aArgs
// unchanged, even one that starts with a dash.
struct SOptions {
  std::string sModule;
  std::string sSettings;
  std::string sCommand;
  std::vector<std::string> aArgs;
};

int Usage(const char* pszWhy) {
  if (pszWhy) std::fprintf(stderr, "quirn: %s\n", pszWhy);
  std::fprintf(stderr, "usage: quirn [--module PATH] [--settings FILE] <command> [arguments]\n");
  std::fprintf(stderr, "commands:\n");
  for (const CQuirnCommand* p : CQuirnCommand::All()) std::fprintf(stderr, "  %s\n", p->pszUsage);
  return kExitUsage;
}

// Words starting with a dash are global options until a command is set. --help or -h sets the
// command "help" and ends the loop, so later words become arguments. Example: quirn --settings
// a.conf ebics X gives sSettings a.conf, the command ebics and aArgs {X}. An unknown option, or
// --module or --settings as the last word, is a usage error.
bool bParse(int argc, char** argv, SOptions& o) {
  int i = 1;
  for (; i < argc && argv[i][0] == '-' && o.sCommand.empty(); ++i) {
    std::string s = argv[i];
    if ((s == "--module" || s == "--settings") && i + 1 < argc) {
      (s == "--module" ? o.sModule : o.sSettings) = argv[++i];
    } else if (s == "--help" || s == "-h") {
      o.sCommand = "help";
    } else {
      return false;
    }
  }
  if (o.sCommand.empty()) {
    // A run with options but no command, such as quirn --module m.so, is a usage error.
    if (i >= argc) return false;
    o.sCommand = argv[i++];
  }
  for (; i < argc; ++i) o.aArgs.push_back(argv[i]);
  return true;
}

std::string sExecutableFolder() {
  char buf[4096];
  // One byte is kept free so the buffer cannot fill. readlink adds no terminator, so n alone gives
  // the length.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string s(buf, static_cast<std::size_t>(n));
  // Cuts off the file name, so /opt/q/bin/quirn gives /opt/q/bin.
  return s.substr(0, s.rfind('/'));
}

// --module, then $WEBSERVICE_MODULE, then the installed layout beside the
// executable, then the build tree the executable came from.
std::string sFindModule(const SOptions& o) {
  if (!o.sModule.empty()) return o.sModule;
  if (const char* psz = std::getenv("WEBSERVICE_MODULE"); psz && *psz) return psz;
  std::string sInstalled = sExecutableFolder() + "/../lib/webservice/WEBSERVICE.so";
  if (access(sInstalled.c_str(), R_OK) == 0) return sInstalled;
  return std::string(WS_MODULE_DIR) + "/WEBSERVICE.so";
}

// When no file name is found at any step, there is no settings file, and that is not an error. The
// default file is used only when it exists. A file that is named but fails to load stops the run.
bool bLoadSettings(const SOptions& o) {
  std::string sFile = o.sSettings;
  if (sFile.empty()) {
    if (const char* psz = std::getenv("QUIRN_SETTINGS"); psz && *psz) sFile = psz;
  }
  if (sFile.empty() && !NQuirn::sConfigFolder().empty()) {
    std::string sDefault = NQuirn::sConfigFolder() + "/settings.conf";
    if (access(sDefault.c_str(), F_OK) == 0) sFile = sDefault;
  }
  if (sFile.empty()) return true;
  std::string sError;
  if (NQuirn::Host().Settings().bLoadFile(sFile, &sError)) return true;
  std::fprintf(stderr, "quirn: %s\n", sError.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  SOptions o;
  if (!bParse(argc, argv, o)) return Usage(nullptr);
  const CQuirnCommand* pCommand = CQuirnCommand::Find(o.sCommand);
  if (!pCommand) return Usage(("unknown command: " + o.sCommand).c_str());
  // Help for a single command is answered before the settings or the module are loaded, so it
  // works without either.
  if (pCommand->pszHelp) {
    for (const std::string& s : o.aArgs) {
      if (s == "--help" || s == "-h") {
        std::fputs(pCommand->pszHelp, stdout);
        return kExitOk;
      }
    }
  }
  if (!bLoadSettings(o)) return kExitFailure;

  // Long transfers show their progress on a terminal, never in redirected output.
  if (isatty(STDERR_FILENO)) {
    NQuirn::Host().SetProgressSink([](const char* pszTask, std::uint64_t nDone, std::uint64_t nTotal) {
      // Totals of 0 or 1 are not shown. The carriage return rewrites the same line, and a newline
      // follows once nDone reaches nTotal.
      if (nTotal < 2) return;
      std::fprintf(stderr, "\r%s: %llu/%llu", pszTask, static_cast<unsigned long long>(nDone),
                   static_cast<unsigned long long>(nTotal));
      if (nDone >= nTotal) std::fputc('\n', stderr);
      std::fflush(stderr);
    });
  }

  SQuirnContext ctx;
  ctx.aArgs = o.aArgs;
  NHost::CModuleLoader loader;
  // Commands that need no module run with ctx.pModule unset.
  if (pCommand->bNeedsModule) {
    std::string sPath = sFindModule(o);
    if (!loader.bLoad(sPath, &NQuirn::Host())) {
      std::fprintf(stderr, "quirn: %s: %s\n", sPath.c_str(), loader.sError().c_str());
      return kExitFailure;
    }
    ctx.pModule = loader.pModule();
    NQuirn::SetModuleStatus(loader.Status());
    NQuirn::Host().SetModule(ctx.pModule);
  }
  int nStatus = pCommand->pfnRun(ctx);
  // Clears the host's module before the loader is destroyed at the end of main.
  NQuirn::Host().SetModule(nullptr);
  return nStatus;
}
