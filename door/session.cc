// Start-up and the exits: the command line, the configuration and drop file, the caller's
// line, the time budget; and releasing the line with DTR kept at every way out.
#include "door/session.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "common/text.h"
#include "door/colour.h"
#include "door/door32.h"
#include "door/drop_file.h"
#include "door/error_trap.h"
#include "door/hot_keys.h"
#include "door/opening.h"
#include "door/output.h"
#include "door/time_limit.h"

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
void openCallerLine(DoorSession& s) {
  s.portName = s.dropLines[1];

  const double connect = common::leadingNumber(s.dropLines[2]);
  s.portSpeedText.clear();
  for (double speed : {2400.0, 300.0, 1200.0, 9600.0, 19200.0}) {
    if (connect == speed) {
      s.portSpeedText = common::numberText(speed);
      break;
    }
  }
  s.config.lockedSpeed = common::upperCase(s.config.lockedSpeed);
  if (s.config.lockedSpeed == "NO") s.config.lockedSpeed = s.portSpeedText;

  if (s.dropLines[20] == "GR") enableColour(s);
  if (s.dropLines[20] == "NG") disableColour(s);

  if (s.dropLines[3] == "7")
    s.lineSettings = ",E,7,1,CS,DS,CD";
  else if (s.dropLines[3] == "8")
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
  openSerialLine(s, port + s.config.lockedSpeed + s.lineSettings);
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
    s.localMode = 1;
  }

  s.random.seed(static_cast<std::uint32_t>(s.clock->secondsSinceMidnight() * 1000.0));
  screen.setColour(13, 0);

  if (s.commandLine == "LOCAL") {
    s.localMode = 1;
    s.config.bbsType = '2';  // a char: GCC 12 misreads a one-letter literal (PR 105329)
    s.callerName = "SysOp";
    s.speedText = "Local";
    s.dropLines[19] = "999";
    s.config.bbsName = "Your Computer";
    enableColour(s);
  } else {
    atLocation(kLocationConfig, [&] { common::loadDoorConfig(s.commandLine, s.config); });
    readDropFile(s);
    if (isDoor32(s.config.dropFilePath))
      translateDoor32(s);
    else if (s.config.bbsType == "1")
      translateCallInfo(s);
    s.callerName = s.dropLines[10];
    // A line the board handed over is the caller's, whatever port the drop file names.
    if (s.dropLines[1] == "COM0:" && !s.lineOverride) {
      s.localMode = 1;
      s.speedText = "Local";
      s.portName = "COM0:";
    } else {
      openCallerLine(s);
    }
  }

  armHotKeys(s);
  s.localErase = {29, 32, 29};
  s.remoteErase = {8, 32, 8};
  s.sessionStart = secondsOfDay(s);
  // Minutes may hold a fraction (its seconds round, halves to even) or more digits than any
  // clock: such a budget is held at a bound far past any day, where it never runs out.
  constexpr double kLongestBudget = 1e12;
  const double seconds = std::nearbyint(common::leadingNumber(s.dropLines[19]) * 60) - 60;
  s.sessionEnd =
      s.sessionStart + static_cast<long>(std::clamp(seconds, -kLongestBudget, kLongestBudget));
}

void doorStartup(DoorSession& s, const std::string& argument) {
  startSession(s, argument);
  showOpeningScreens(s);
}

int runDoor(DoorSession& s, const std::string& argument) {
  // The trap's own messages may end the visit by another exit (the time limit during
  // start-up, a caller gone): the status still says it failed.
  auto status = [&] {
    if (argument.empty()) return kExitInvalidCommandLine;
    return s.errorTrapped ? kExitFailure : kExitVisitEnded;
  };
  try {
    try {
      doorStartup(s, argument);
    } catch (const DoorFailure& failure) {
      errorTrap(s, failure);
    } catch (const platform::PlatformError& error) {
      errorTrap(s, DoorFailure{errorNumberFor(error.kind), kLocationNone, error.doing, error.reason});
    } catch (const std::exception& error) {
      errorTrap(s, DoorFailure{kInternalError, kLocationNone, "", error.what()});
    }
  } catch (const DoorEnd&) {
    return status();
  } catch (...) {
    // The trap failed in a way it could not handle itself: still hand the caller back.
    releaseLine(s);
    return kExitFailure;
  }
  return status();
}

void openSerialLine(DoorSession& s, const std::string& openText) {
  s.line.reset();
  atLocation(kLocationOpenLine, [&] { s.line = s.openLine(openText); });
}

void releaseLine(DoorSession& s) {
  if (!s.line) return;
  // The line is opened without hang-up on close, so raising DTR before letting go leaves the
  // modem holding the caller for the board.
  try {
    s.line->raiseDtr();
  } catch (const platform::PlatformError&) {
  }
  s.line->release();
  s.line.reset();
}

void endProgram(DoorSession& s) {
  releaseLine(s);
  throw DoorEnd{};
}

void closeDoor(DoorSession& s) {
  s.linesOnPage = 1;
  sendLine(s);
  print(s, "\xAE ", colourBrightWhite);
  print(s, "Closing Door and Returning to ", colourLightBlue);
  print(s, "BBS", colourLightRed);
  print(s, " ....", colourLightBlue);
  print(s, " \xAF", colourBrightWhite);
  sendLine(s);
  releaseLine(s);
  throw DoorEnd{};
}

}  // namespace door
