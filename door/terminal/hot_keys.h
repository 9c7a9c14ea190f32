// The sysop's side: the hot keys F7 (chat) and F10 (send the caller back), and the chat that F8
// ends.
#pragma once

#include "door/foundation/session.h"

namespace door {

// Traps F7 (not in a local session) and F10, installs their handlers and makes F8 arrive as
// character 27.
void armHotKeys(DoorSession& s);
void sysopChat(DoorSession& s);
[[noreturn]] void returnToBbs(DoorSession& s);

}  // namespace door
