// The door program SKAMP: one argument, a configuration file name or LOCAL. The machine (the
// local console and the system clock) is set up here and handed to one session.
#include <csignal>
#include <memory>
#include <string>

#include "common/text.h"
#include "door/session.h"
#include "platform/clock.h"
#include "platform/console.h"

namespace {

// The argument as a DOS program receives its command line: leading blanks gone, upper case.
std::string commandLineFrom(int argc, char** argv) {
  if (argc < 2) return {};
  std::string text = argv[1];
  const std::size_t first = text.find_first_not_of(' ');
  text.erase(0, first == std::string::npos ? text.size() : first);
  return common::upperCase(text);
}

}  // namespace

int main(int argc, char** argv) {
  // A caller who hangs up must show as lost carrier, not kill the door mid-write.
  std::signal(SIGPIPE, SIG_IGN);
  const std::string commandLine = commandLineFrom(argc, argv);
  std::unique_ptr<platform::Console> console = platform::Console::openLocal();
  platform::SystemClock clock;
  door::DoorSession s;
  s.console = console.get();
  s.clock = &clock;
  return door::runDoor(s, commandLine);
}
