// DOOR.SYS, the drop file of most boards. The door reads line 1 port, 2 connect speed, 3 data
// bits, 10 caller's name, 19 minutes left, 20 screen mode ("GR" colour), 21 screen length.
#pragma once

#include <string>
#include <vector>

#include "door/drop_files/drop_info.h"

namespace door {

// Every value is taken as written; a short file leaves the missing ones empty or 0.
DropInfo parseDoorSys(const std::vector<std::string>& lines);

}  // namespace door
