// Start-up: the command line, the configuration and the drop file, the caller's line and its
// character set, the hot keys and the time budget.
#include "door/program/startup.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "common/text.h"
#include "common/whole_number.h"
#include "door/drop_files/drop_file.h"
#include "door/foundation/door_failure.h"
#include "door/terminal/colour.h"
#include "door/terminal/hot_keys.h"
#include "door/terminal/time_limit.h"
#include "platform/charset_line.h"

namespace door {

namespace {

// The board's own line in place of the port. The console lets go of standard input and output
// when the caller is on them, or keys would be stolen from the caller and cells drawn over them.
void takeHandedOverLine(DoorSession& s) {
  const platform::LineChoice& choice = *s.lineOverride;
  if (choice.kind == platform::LineKind::Stdio || choice.fd == STDIN_FILENO ||
      choice.fd == STDOUT_FILENO) {
    s.console->painter.reset();
    s.console->keyboard = platform::Keyboard::none();
  }
  s.line.reset();
  atLocation(kLocationOpenLine, [&] { s.line = platform::takeCallerLine(choice); });
}

// A caller's line: port, speed, colour mode, line settings, and the open.
void openCallerLine(DoorSession& s, const DropInfo& drop) {
  s.portName = drop.port;

  const double connect = common::leadingNumber(drop.connectSpeed);
  s.portSpeedText.clear();
  for (double speed : {2400.0, 300.0, 1200.0, 9600.0, 19200.0}) {
    if (connect == speed) {
      s.portSpeedText = common::numberText(speed);
      break;
    }
  }
  s.config.lockedSpeed = common::upperCase(s.config.lockedSpeed);
  if (s.config.lockedSpeed == "NO") s.config.lockedSpeed = s.portSpeedText;

  if (drop.colour)
    enableColour(s);
  else
    disableColour(s);

  if (drop.dataBits == "7")
    s.lineSettings = ",E,7,1,CS,DS,CD";
  else if (drop.dataBits == "8")
    s.lineSettings = ",N,8,1,CS,DS,CD";
  else
    s.lineSettings.clear();

  s.speedText = s.portSpeedText;
  if (s.lineOverride) {
    takeHandedOverLine(s);
    return;
  }
  // A device path needs its colon to keep the speed apart from the name.
  std::string port = s.portName;
  if (!port.empty() && port[0] == '/' && port.back() != ':') port += ':';
  const std::string openText = port + s.config.lockedSpeed + s.lineSettings;
  atLocation(kLocationOpenLine, [&] { s.line = s.openLine(openText); });
}

// The character set the command line chose: the caller's line is wrapped to translate it, and
// an automatic choice asks the terminal of a caller who takes ANSI. A plain caller is never
// asked: the question is an ANSI sequence such a terminal would show.
void chooseCharset(DoorSession& s) {
  if (!s.charsetChoice || s.localMode || !s.line) return;
  const CharsetChoice choice = *s.charsetChoice;
  s.callerCharset = "CP437";
  if (choice == CharsetChoice::Cp437 || (choice == CharsetChoice::Auto && !s.ansiColour)) return;
  const auto initial =
      choice == CharsetChoice::Utf8 ? platform::Charset::Utf8 : platform::Charset::Cp437;
  auto wrapped = std::make_unique<platform::CharsetLine>(std::move(s.line), initial, s.ansiColour);
  platform::CharsetLine& line = *wrapped;
  s.line = std::move(wrapped);
  if (choice == CharsetChoice::Auto)
    atLocation(kLocationLineIo, [&] { line.detect(platform::CharsetLine::kDetectTimeout); });
  if (line.charset() == platform::Charset::Utf8) s.callerCharset = "UTF-8";
}

}  // namespace

void startSession(DoorSession& s, const std::string& argument) {
  platform::Screen& screen = s.console->screen;
  s.gameTitle = "ScamperQuarryChaser!";
  s.versionText = "Version 2.1";
  screen.clearAll();

  s.commandLine = argument;
  if (s.commandLine.empty()) {
    screen.newline();
    screen.write("Invalid command line parameters.");
    screen.newline();
    s.localMode = true;
  }

  s.random.seed(static_cast<std::uint32_t>(s.clock->secondsSinceMidnight() * 1000.0));
  setLocalColour(screen, Colour::LightMagenta);

  DropInfo drop;
  if (s.commandLine == "LOCAL") {
    s.localMode = true;
    s.config.bbsType = '2';  // a char: GCC 12 misreads a one-letter literal (PR 105329)
    s.callerName = "SysOp";
    s.speedText = "Local";
    drop.minutes = 999;
    s.config.bbsName = "Your Computer";
    enableColour(s);
  } else {
    atLocation(kLocationConfig, [&] { common::loadDoorConfig(s.commandLine, s.config); });
    drop = readDropFile(s.config.dropFilePath, s.config.bbsType, s.doorDirectory);
    s.callerName = drop.callerName;
    s.screenLength = drop.screenLength;
    // The command line's --stdio or --socket comes before a line the drop file hands over.
    if (!s.lineOverride) s.lineOverride = drop.handedOverLine;
    // A line the board handed over is the caller's, whatever port the drop file names.
    if (drop.port == "COM0:" && !s.lineOverride) {
      s.localMode = true;
      s.speedText = "Local";
      s.portName = "COM0:";
    } else {
      openCallerLine(s, drop);
      chooseCharset(s);
    }
  }

  armHotKeys(s);
  s.sessionStart = secondsOfDay(s);
  // Minutes may hold a fraction (its seconds round, halves to even) or more digits than any
  // clock: such a budget is held at a bound far past any day, where it never runs out.
  constexpr double kLongestBudget = 1e12;
  const double seconds = common::nearestEvenOf(drop.minutes * 60) - 60;
  s.sessionEnd =
      s.sessionStart + static_cast<long>(std::clamp(seconds, -kLongestBudget, kLongestBudget));
}

}  // namespace door
