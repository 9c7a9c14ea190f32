// The sysop's status bar on rows 24 and 25 of the local screen: the caller's name, the door's
// title, the speed and the minutes left above; the hot keys and the caller's character set
// below. The caller never sees it, only the blanks a draw sends to the top of the text window.
#pragma once

#include "door/foundation/session.h"

namespace door {

// Clears the screen and draws both rows whole; the text window is rows 1 to 23 after it.
void statusBar(DoorSession& s);
// Draws the minutes left over the figure shown when it has changed, the cursor put back.
void updateStatusBarMinutes(DoorSession& s);

}  // namespace door
