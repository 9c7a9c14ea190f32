// SKAMP.TXT shown page by page.
#pragma once

#include "door/foundation/session.h"

namespace door {

// Returns to the menu when done.
void showInstructions(DoorSession& s);

}  // namespace door
