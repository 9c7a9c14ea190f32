// The caller's time: the door's seconds of the day, the minutes-left figure (the status bar
// shows it), the warnings of the last three minutes and the time-limit exit.
#pragma once

#include <string>

#include "door/foundation/session.h"

namespace door {

// The door's seconds of the day: the wall clock's when the door started, run on by the
// monotonic clock, so they go on past 86399 after midnight and ignore a change of the wall
// clock. sessionStart, sessionEnd and inputDeadline count in them. Whole seconds, and with the
// fraction.
long secondsOfDay(DoorSession& s);
double secondsSinceMidnight(DoorSession& s);
// floor((sessionEnd - secondsOfDay) / 60) as its standard text (" 45", "-1").
std::string minutesLeftText(DoorSession& s);
void checkTimeLimit(DoorSession& s);
void warnTimeLeft(DoorSession& s);

}  // namespace door
