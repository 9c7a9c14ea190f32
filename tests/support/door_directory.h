// The built SKAMP in a door directory of its own, as a board runs it: the files an installation
// ships, the test board's SKAMP.CFG, a DOOR.SYS for the caller, and SKAMP as a child process.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/door_config.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace test_support {

// The SKAMP this build made.
const std::string& skampPath();

// Keys for a LOCAL test from start to end: Enter for the logo, the title and perhaps the new
// player's notice (an extra Enter at the menu only rings the bell), then quit.
inline const std::string kLocalVisitKeys = "\r\r\r4\ry\r";

// Puts SKAMP.SCO and SKAMP.TXT into dir as dist/ ships them, unless dir has them already; a
// plain stand-in for any that dist/ lacks.
void placeShippedFiles(const std::filesystem::path& dir);

// The test board: Wildcat 3.xx, "The Quarry", sysop Ann Lee, no locked speed, and the drop
// file named.
common::DoorConfig boardConfig(const std::string& dropFile);

// DOOR.SYS for a colour caller with 60 minutes at 2400 bps and 8 data bits; port is line 1.
std::vector<std::string> doorSysLines(const std::string& port, const std::string& callerName);

// Writes the test board's SKAMP.CFG (naming DOOR.SYS) and that DOOR.SYS, for the caller on
// port, into dir.
void writeBoardVisit(const TempDir& dir, const std::string& port,
                     const std::string& callerName = "Ann Caller");

// A temporary door directory holding the shipped files.
class DoorDirectory : public TempDir {
 public:
  explicit DoorDirectory(const std::string& prefix);
};

// SKAMP with the arguments, argv[0] "SKAMP" as a board's batch file starts it.
class SkampProcess : public ChildProcess {
 public:
  SkampProcess(
      const std::string& dir, const std::vector<std::string>& args,
      const std::function<void()>& setUp = [] { quietStdio(); });
};

}  // namespace test_support
