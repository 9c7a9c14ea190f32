// The opening screens: the maker's logo with the glass, and the title screen with the line
// naming the kind of board, each cleared away before the next.
#pragma once

#include "door/foundation/session.h"

namespace door {

void showOpeningScreens(DoorSession& s);
void showLogo(DoorSession& s);
void showTitleScreen(DoorSession& s);

}  // namespace door
