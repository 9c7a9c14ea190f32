// Taking standard input and output as the caller's line.
#include "platform/stdio_line.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/failure.h"

namespace platform {

namespace {

[[noreturn]] void failErrno(const std::string& what) {
  const int err = errno;
  throw PlatformError(failureKindFromErrno(err), what, std::strerror(err));
}

}  // namespace

StdioLine::StdioLine() {
  requireOpenDescriptor(STDIN_FILENO);
  requireOpenDescriptor(STDOUT_FILENO);
  termios saved{};
  const bool terminal = isatty(STDIN_FILENO);
  if (terminal && tcgetattr(STDIN_FILENO, &saved) != 0) failErrno("tcgetattr");
  hold(STDIN_FILENO, STDOUT_FILENO, false);
  if (terminal) {
    termios raw = saved;
    makeLineSettings(raw, nullptr);
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) failErrno("raw mode on standard input");
    restoreTerminalAtRelease(saved);
  }
  watchStopSignals();
}

}  // namespace platform
