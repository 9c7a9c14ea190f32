// The caller's time: seconds of the day, the minutes-left figure on the status line, the
// warnings of the last three minutes and the time-limit exit.
#pragma once

#include <string>

#include "door/session.h"

namespace door {

long secondsOfDay(DoorSession& s);
// floor((sessionEnd - secondsOfDay) / 60) as its standard text (" 45", "-1").
std::string minutesLeftText(DoorSession& s);
void updateStatusLine(DoorSession& s);
void checkTimeLimit(DoorSession& s);
void warnTimeLeft(DoorSession& s);

}  // namespace door
