// The opening screens: the maker's logo with the glass, and the title screen with the line
// naming the kind of board; then the score file and the account.
#pragma once

#include "door/session.h"

namespace door {

[[noreturn]] void showOpeningScreens(DoorSession& s);
void showLogo(DoorSession& s);
void showTitleScreen(DoorSession& s);

}  // namespace door
