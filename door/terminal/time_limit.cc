// The caller's time. `sessionEnd` is the door's second of the day at which the time is used up
// (0 until start-up sets it, so a line written before then ends the visit), `lastWarnedMinutes`
// the figure of the last warning.
#include "door/terminal/time_limit.h"

#include <cmath>

#include "common/text.h"
#include "common/whole_number.h"
#include "door/foundation/exits.h"
#include "door/terminal/colour.h"
#include "door/terminal/output.h"

namespace door {

namespace {

long minutesLeft(DoorSession& s) {
  return static_cast<long>(common::floorOf((s.sessionEnd - secondsOfDay(s)) / 60.0));
}

}  // namespace

long secondsOfDay(DoorSession& s) {
  return static_cast<long>(common::floorOf(secondsSinceMidnight(s)));
}

double secondsSinceMidnight(DoorSession& s) {
  // A caller at midnight or across a change of the clock would otherwise never run out of time.
  return s.clock->runningSecondsOfDay();
}

std::string minutesLeftText(DoorSession& s) {
  return common::signedNumberText(static_cast<double>(minutesLeft(s)));
}

void checkTimeLimit(DoorSession& s) {
  if (secondsOfDay(s) <= s.sessionEnd) return;
  setColour(s, Colour::LightRed);
  const std::string message = "TIME LIMIT EXCEEDED!";
  writeLocal(s, message);
  s.console->screen.newline();
  writeRemoteNow(s, message + kCarriageReturn);
  releaseLine(s);
  throw DoorEnd{};
}

void warnTimeLeft(DoorSession& s) {
  if (secondsOfDay(s) <= s.sessionEnd - 180) return;
  const long m = minutesLeft(s);
  if (m == s.term.time.lastWarnedMinutes) return;
  const std::string text =
      "** You have" + common::signedNumberText(static_cast<double>(m)) + " minutes remaining! **";
  writeLocal(s, text);
  s.console->screen.newline();
  s.term.time.lastWarnedMinutes = m;
  writeRemote(s, text + kLineFeed);
  writeRemote(s, std::string(1, kBell));
  // The line just written goes out once more, ended, under the warning.
  const std::string held = s.term.out.held;
  sendLine(s, held);
}

}  // namespace door
