// DOOR32.SYS, the drop file of boards that hand the door a connected line: line 1 comm type
// (0 local, 1 serial, 2 telnet), 2 the line's descriptor, 3 baud, 6 real name, 7 alias,
// 9 minutes left, 10 emulation (0 ASCII, 1 ANSI and up). Its values are moved into the
// DOOR.SYS positions the door reads, and its comm type and descriptor choose the line.
#pragma once

#include <string>

#include "door/session.h"

namespace door {

// Whether the drop file is a DOOR32.SYS: its name, in any case, after the last "\" or "/".
bool isDoor32(const std::string& dropFilePath);

// Rewrites dropLines (read in DOOR32.SYS order) into DOOR.SYS positions:
//   1  "COM0:" for comm type 0, "COM1:" for 1 and 2, empty for any other (which fails to open)
//   2  baud (line 3)           3  "8"
//   10 alias (line 7), or the real name (line 6) when the alias is empty
//   19 minutes (line 9)        20 "GR" for emulation 1 and up, "NG" for 0 or none
//   21 empty: the file gives no screen length, so the door never pauses
// Every other entry is emptied. Types 1 and 2 set lineOverride, unless the command line chose
// the line already, to the descriptor on line 2 (an inherited serial line, or a telnet socket);
// a missing or unreadable descriptor is taken as -1 and fails to open.
void translateDoor32(DoorSession& s);

}  // namespace door
