// Commands run through the shell by the tests that drive whole programs (tmux, cmake, dpkg-deb).
#pragma once

#include <string>

namespace test_support {

struct ShellOutcome {
  int status = -1;     // the exit status; -1 when the command did not exit or could not start
  std::string output;  // standard output
};

ShellOutcome shell(const std::string& command);

// The text in single quotes, for a shell command line.
std::string shellQuoted(const std::string& text);

}  // namespace test_support
