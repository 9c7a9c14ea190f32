// The sysop's side channel: standard error when it is not the caller's line, else the system
// log.
#include "door/foundation/operator_notice.h"

#include <unistd.h>

#include "platform/files.h"

namespace door {

bool tellOnStandardError(DoorSession& s, const std::string& line) {
  if (!s.diagnostics) return false;
  using platform::sameOpenFile;
  bool callers = s.line && s.line->isCallersFile(STDERR_FILENO);
  if (s.lineOverride && s.lineOverride->kind == platform::LineKind::Stdio)
    callers = callers || sameOpenFile(STDERR_FILENO, STDIN_FILENO) ||
              sameOpenFile(STDERR_FILENO, STDOUT_FILENO);
  if (s.lineOverride && s.lineOverride->fd >= 0)
    callers = callers || sameOpenFile(STDERR_FILENO, s.lineOverride->fd);
  if (callers) return false;
  const bool painted =
      s.console && s.console->painter && sameOpenFile(STDERR_FILENO, STDOUT_FILENO);
  s.diagnostics->toStandardError(
      line, painted ? platform::Diagnostics::When::AfterConsole : platform::Diagnostics::When::Now);
  return true;
}

void tellOperator(DoorSession& s, const std::string& line) {
  if (!tellOnStandardError(s, line) && s.diagnostics) s.diagnostics->toSystemLog(line);
}

void tellIfUnsynced(DoorSession& s, const std::optional<platform::PlatformError>& failure) {
  if (failure) tellOperator(s, "SKAMP: " + std::string(failure->what()) + " (the file is saved)");
}

void warnOfSharedDirectory(DoorSession& s) {
  const bool here = s.doorDirectory.empty();
  if (!s.diagnostics || !platform::othersMayWrite(here ? "." : s.doorDirectory)) return;
  tellOperator(s, "SKAMP: warning: other users may write in the door directory " +
                      (here ? platform::currentDirectory() : s.doorDirectory) +
                      " (group or others, without the sticky bit): any of them can change the "
                      "scores; make it the board's user's alone (chmod go-w)");
}

}  // namespace door
