// The door program SKAMP: a configuration file name or LOCAL, then optionally the line the
// board hands over: --stdio (the caller on standard input and output) or --socket N (a
// connected telnet socket on descriptor N), and the caller's character set: --charset cp437,
// utf8 or auto. The machine (the local console and the system
// clock) is set up here and handed to one session.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/text.h"
#include "door/foundation/session.h"
#include "door/program/visit.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/diagnostics.h"
#include "platform/hangup_signal.h"

// An exception nothing caught ends the program at once. The C++ library's own handler would
// first write the exception's name to standard error, which may be the caller's line, and links
// a whole C++ name demangler into the door for it.
namespace __gnu_cxx {
void __verbose_terminate_handler() {
  std::abort();
}
}  // namespace __gnu_cxx

namespace {

constexpr char kUsage[] =
    "Usage: SKAMP CONFIG-FILE [--stdio | --socket FD] [--charset SET]\n"
    "       SKAMP LOCAL\n"
    "Runs the ScamperQuarryChaser door for the caller a board's drop file names.\n"
    "\n"
    "  CONFIG-FILE   the door's configuration, written by setup (SKAMP.CFG)\n"
    "  LOCAL         play on this console as the sysop, without a caller\n"
    "  --stdio       the caller is on standard input and output\n"
    "  --socket FD   the caller is the connected telnet socket on descriptor FD\n"
    "  --charset SET the caller's character set: cp437 (the default), utf8 (translated\n"
    "                from code page 437), or auto (ask a colour caller's terminal)\n"
    "  --help        show this text\n"
    "\n"
    "Exit status: 0 when the visit ended, 1 when a failure ended it (see DPERR.LOG),\n"
    "2 for an invalid command line. Manual: man SKAMP.\n";

struct Invocation {
  std::string commandLine;
  std::optional<platform::LineChoice> line;
  std::optional<door::CharsetChoice> charset;
};

// The argument as a DOS program receives its command line: leading blanks gone, upper case.
std::string commandLineFrom(int argc, char** argv) {
  if (argc < 2) return {};
  return common::upperCase(common::trimBlanks(argv[1], common::Ends::Leading));
}

// A character set as typed, in any case.
std::optional<door::CharsetChoice> charsetArgument(const std::string& text) {
  const std::string name = common::upperCase(text);
  if (name == "CP437") return door::CharsetChoice::Cp437;
  if (name == "UTF8" || name == "UTF-8") return door::CharsetChoice::Utf8;
  if (name == "AUTO") return door::CharsetChoice::Auto;
  return std::nullopt;
}

// A descriptor number as typed, or -1.
int descriptorArgument(const std::string& text) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
    return -1;
  return std::stoi(text);
}

// The options after the file name, as typed (not upper-cased). Anything the door does not know
// makes the whole command line invalid, so a mistyped batch file is reported, not half obeyed.
Invocation parse(int argc, char** argv) {
  Invocation in{commandLineFrom(argc, argv), std::nullopt, std::nullopt};
  for (int i = 2; i < argc; ++i) {
    const std::string option = argv[i];
    int fd = 0;
    if (option == "--stdio" && !in.line) {
      in.line = platform::LineChoice{platform::LineKind::Stdio, -1};
    } else if (option == "--socket" && !in.line && i + 1 < argc &&
               (fd = descriptorArgument(argv[i + 1])) >= 0) {
      in.line = platform::LineChoice{platform::LineKind::Socket, fd};
      ++i;
    } else if (option == "--charset" && !in.charset && i + 1 < argc &&
               (in.charset = charsetArgument(argv[i + 1]))) {
      ++i;
    } else {
      return Invocation{};
    }
  }
  // A local test has no caller, and its sysop needs the console.
  if (in.commandLine == "LOCAL") in.line.reset();
  return in;
}

// With the caller on standard input or output, nothing else may read or write there.
std::unique_ptr<platform::Console> openConsole(const std::optional<platform::LineChoice>& line) {
  if (line && (line->kind == platform::LineKind::Stdio || line->fd == STDIN_FILENO ||
               line->fd == STDOUT_FILENO))
    return platform::Console::headless(-1);
  return platform::Console::openLocal();
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--help") {
      std::fputs(kUsage, stdout);
      return std::fflush(stdout) == 0 ? door::kExitVisitEnded : door::kExitFailure;
    }
  }
  // A caller who hangs up must show as lost carrier, not kill the door mid-write.
  std::signal(SIGPIPE, SIG_IGN);
  // The signals a board stops a door with (SIGHUP, SIGTERM, SIGINT, ...) end the visit as a
  // lost carrier does, so the line and the terminal are always given back.
  platform::installHangupSignals();
  const Invocation invocation = parse(argc, argv);
  platform::SystemDiagnostics diagnostics("SKAMP");
  int status = door::kExitFailure;
  {
    std::unique_ptr<platform::Console> console = openConsole(invocation.line);
    platform::SystemClock clock;
    door::DoorSession s;
    s.console = console.get();
    s.clock = &clock;
    s.diagnostics = &diagnostics;
    s.lineOverride = invocation.line;
    s.charsetChoice = invocation.charset;
    status = door::runDoor(s, invocation.commandLine);
  }
  // The console has given the terminal back, with the door's last screen left on it.
  diagnostics.flushDeferred();
  if (invocation.commandLine.empty()) std::fputs(kUsage, stderr);
  return status;
}
