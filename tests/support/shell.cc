// Shell commands and shell quoting.
#include "tests/support/shell.h"

#include <sys/wait.h>

#include <cstdio>

namespace test_support {

ShellOutcome shell(const std::string& command) {
  ShellOutcome result;
  FILE* p = popen(command.c_str(), "r");
  // If the shell cannot be started, the status stays -1 and the output empty.
  if (!p) return result;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) result.output.append(buffer, n);
  const int status = pclose(p);
  // A command ended by a signal also gives -1.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string shellQuoted(const std::string& text) {
  std::string quoted = "'";
  // Each quote becomes '\'' (close, escaped quote, reopen), so it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace test_support
