// Standard error written whole, line by line, and the system log opened on first use.
#include "platform/diagnostics.h"

#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

void writeLine(const std::string& line) {
  const std::string bytes = line + "\n";
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(STDERR_FILENO, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nowhere else to say it
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

}  // namespace

SystemDiagnostics::~SystemDiagnostics() {
  if (logOpen_) closelog();
}

void SystemDiagnostics::toStandardError(const std::string& line, When when) {
  if (when == When::AfterConsole)
    deferred_.push_back(line);
  else
    writeLine(line);
}

void SystemDiagnostics::toSystemLog(const std::string& line) {
  if (!logOpen_) {
    openlog(ident_, LOG_PID, LOG_USER);
    logOpen_ = true;
  }
  syslog(LOG_ERR, "%s", line.c_str());
}

void SystemDiagnostics::flushDeferred() {
  for (const std::string& line : deferred_) writeLine(line);
  deferred_.clear();
}

bool sameOpenFile(int a, int b) {
  struct stat sa {};
  struct stat sb {};
  if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return false;
  if (S_ISCHR(sa.st_mode) && S_ISCHR(sb.st_mode) && sa.st_rdev == sb.st_rdev) return true;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace platform
