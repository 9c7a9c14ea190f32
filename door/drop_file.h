// The board's drop file: DOOR.SYS read as it is, or Wildcat's CALLINFO.BBS moved into the
// DOOR.SYS positions the door uses (1 port, 2 speed, 3 data bits, 10 name, 19 minutes,
// 20 screen mode, 21 screen length).
#pragma once

#include "door/session.h"

namespace door {

// Reads config.dropFilePath into dropLines from entry 1; lines past entry 80 are ignored.
void readDropFile(DoorSession& s);
void translateCallInfo(DoorSession& s);

}  // namespace door
