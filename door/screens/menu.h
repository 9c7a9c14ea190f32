// The main menu and its quit confirmation.
#pragma once

#include "door/foundation/session.h"

namespace door {

enum class MenuChoice { Play, Scores, Instructions, Quit };

// Draws the menu and asks until the caller picks one of its four entries.
MenuChoice mainMenu(DoorSession& s);
// "Do you really want to quit": true for Y, false for N.
bool confirmQuit(DoorSession& s);

}  // namespace door
