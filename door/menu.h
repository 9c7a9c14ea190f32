// The main menu and its quit confirmation.
#pragma once

#include "door/session.h"

namespace door {

// Never returns: the visit ends in a game, or in closeDoor after the confirmation.
[[noreturn]] void mainMenu(DoorSession& s);

}  // namespace door
