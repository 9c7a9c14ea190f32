// The set-up program's worked example as the bytes of the files it writes: a Wildcat 1.xx board
// "The Quarry" run by Ann Lee, CALLINFO.BBS in D:\WILDCAT, bulletin BULL12 in D:\BULLETIN, no
// locked speed; and DOOR3.BAT for SKAMP in C:\WILDCAT\DOORS\SKAMP, the board started by CAT.
#pragma once

#include <string>

namespace test_support {

inline const std::string kExampleConfigBytes =
    "1\r\nThe Quarry\r\nAnn\r\nLee\r\nD:\\WILDCAT\\CALLINFO.BBS\r\nNO\r\n"
    "D:\\BULLETIN\\BULL12.SCR\r\nD:\\BULLETIN\\BULL12.BBS\r\n\r\n";

inline const std::string kExampleBatchBytes =
    "ECHO OFF\r\nC:\r\nCD\\WILDCAT\\DOORS\\SKAMP\r\nSKAMP "
    "SKAMP.CFG\r\nC:\r\nCD\\WILDCAT\r\nCAT\r\n";

}  // namespace test_support
