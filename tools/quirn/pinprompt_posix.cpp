/*
 * Reads a secret from /dev/tty with echo off, one byte at a time, up to the first newline or
 * carriage return. The old terminal settings are then restored.
 */
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

#include "quirn/pinprompt.h"

namespace NQuirn {

bool bPromptSecret(const char* pszPrompt, std::string& sSecret) {
  sSecret.clear();
  int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  termios old{};
  bool bTerminal = ::tcgetattr(fd, &old) == 0;
  if (bTerminal) {
    termios quiet = old;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(fd, TCSAFLUSH, &quiet);
    (void)!::write(fd, pszPrompt, std::strlen(pszPrompt));
  }
  bool bLine = false;
  char c;
  // Input that ends before a line end returns false, even when bytes were read, and those bytes
  // stay in sSecret.
  while (bTerminal && ::read(fd, &c, 1) == 1) {
    if (c == '\n' || c == '\r') {
      bLine = true;
      break;
    }
    sSecret += c;
  }
  if (bTerminal) {
    ::tcsetattr(fd, TCSAFLUSH, &old);
    (void)!::write(fd, "\n", 1);
  }
  ::close(fd);
  return bLine;
}

}  // namespace NQuirn
