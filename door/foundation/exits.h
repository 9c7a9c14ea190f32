// The end of every exit: the caller's line let go with DTR up, so the modem keeps the caller
// for the board. The exits that end a visit from wherever it is (carrier lost, time up, the
// idle time-out, the sysop's F10, the error trap) then throw DoorEnd.
#pragma once

#include "door/foundation/door_failure.h"
#include "door/foundation/session.h"

namespace door {

// Raises DTR and lets go of the line; nothing when there is none.
void releaseLine(DoorSession& s);
// releaseLine, then DoorEnd.
[[noreturn]] void endProgram(DoorSession& s);

}  // namespace door
