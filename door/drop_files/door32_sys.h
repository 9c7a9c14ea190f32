// DOOR32.SYS, the drop file of boards that hand the door a connected line: line 1 comm type
// (0 local, 1 serial, 2 telnet), 2 the line's descriptor, 3 baud, 6 real name, 7 alias,
// 9 minutes left, 10 emulation (0 ASCII, 1 ANSI and up).
#pragma once

#include <string>
#include <vector>

#include "door/drop_files/drop_info.h"

namespace door {

// The record of a DOOR32.SYS:
//   port           "COM0:" for comm type 0, "COM1:" for 1 and 2, empty for any other (which
//                  fails to open); the comm type may stand between spaces
//   connectSpeed   the baud (line 3)        dataBits  "8"
//   callerName     the alias (line 7), or the real name (line 6) when the alias is empty
//   minutes        line 9                   colour    emulation 1 and up
//   screenLength   0: the file gives none, so the door never pauses
//   handedOverLine for types 1 and 2, the descriptor on line 2 as an inherited serial line (1)
//                  or a telnet socket (2); a missing or unreadable descriptor is taken as -1
//                  and fails to open
DropInfo parseDoor32Sys(const std::vector<std::string>& lines);

}  // namespace door
