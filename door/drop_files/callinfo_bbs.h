// CALLINFO.BBS, the drop file of Wildcat 1.xx and 2.xx. The door reads line 1 caller's name,
// 2 speed code, 5 minutes left, 6 screen mode, 27 data bits, 29 port (without its colon).
#pragma once

#include <string>
#include <vector>

#include "door/drop_files/drop_info.h"

namespace door {

// The port gains its colon; speed codes 0 to 4 are Wildcat's 2400, 300, 1200, 9600 and 19200
// (no number at all counts as 0), any other code is kept as the speed's text; only "COLOR",
// exactly, gives colour. The file gives no screen length.
DropInfo parseCallInfoBbs(const std::vector<std::string>& lines);

}  // namespace door
