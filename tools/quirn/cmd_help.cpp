/*
 * Implements quirn help. With no argument it prints the global usage, where the module, settings
 * and secrets come from, and the usage line of each registered command. With exactly one known
 * command name it prints that command's own help instead. Its own registration below puts it in
 * that list too.
 */
#include <cstdio>

#include "quirn/commands.h"

namespace {

int RunHelp(SQuirnContext& ctx) {
  if (!ctx.aArgs.empty()) {
    const CQuirnCommand* p = CQuirnCommand::Find(ctx.aArgs[0]);
    // An unknown command name and extra arguments both print the usage message and exit 2.
    if (!p || ctx.aArgs.size() > 1) {
      std::fprintf(stderr, "usage: quirn help [command]\n");
      return kExitUsage;
    }
    p->PrintHelp();
    return kExitOk;
  }
  std::printf("usage: quirn [--module PATH] [--settings FILE] [-h|--help] <command> [arguments]\n\n");
  std::printf("The module is found by --module, $WEBSERVICE_MODULE, or beside quirn.\n");
  std::printf("Settings (name=value lines) come from --settings FILE, $QUIRN_SETTINGS or\n");
  std::printf("~/.config/quirn/settings.conf, and from the environment, which wins.\n");
  std::printf("Secrets (GOOGLE_BUILTIN_APIKEY, EBICS_SIGNATURE_PIN...) come from the environment or from\n");
  std::printf("a settings file of mode 0600; in a file others can read they are ignored.\n");
  std::printf("\"quirn COMMAND --help\" shows one command's options.\n\ncommands:\n");
  // One usage line per registered command, in the order CQuirnCommand::All returns them.
  for (const CQuirnCommand* p : CQuirnCommand::All()) std::printf("  %s\n", p->pszUsage);
  return kExitOk;
}

void PrintHelpHelp() {
  std::printf("Lists quirn's commands, or tells one command's usage.\n"
              "Every command also takes --help.\n\nexample:\n  quirn help keys\n");
}

const CQuirnCommand g_help("help", "help [command]         this text, or one command's usage", &RunHelp,
                           false, &PrintHelpHelp);

}  // namespace
