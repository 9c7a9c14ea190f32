// The door's one error handler: a record appended to DPERR.LOG, the messages on both screens,
// and the caller sent back to the board with DTR kept.
#pragma once

#include <string>

#include "door/foundation/door_failure.h"
#include "door/foundation/session.h"

namespace door {

// The line the operator reads on standard error or in the system log, for example
// "SKAMP: error 70 (Permission denied) opening SKAMP.SCO.LCK at location 200".
std::string operatorReport(const DoorFailure& failure);

// Never returns: ends the program (DoorEnd) with the line released, also when a step of its
// own fails.
[[noreturn]] void errorTrap(DoorSession& s, const DoorFailure& failure);
[[noreturn]] inline void errorTrap(DoorSession& s, int errorNumber, int location) {
  errorTrap(s, DoorFailure{errorNumber, location, "", ""});
}

}  // namespace door
