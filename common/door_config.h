// SKAMP.CFG, the one link between the set-up program and the door: one value per line, CR LF
// after each, and an empty line after the eighth. Line numbers and fields are defined here once
// for both programs.
#pragma once

#include <string>
#include <vector>

namespace common {

// Line numbers of SKAMP.CFG.
enum ConfigLine {
  kBbsTypeLine = 1,
  kBbsNameLine = 2,
  kSysopFirstNameLine = 3,
  kSysopLastNameLine = 4,
  kDropFilePathLine = 5,
  kLockedSpeedLine = 6,
  kColourBulletinLine = 7,
  kPlainBulletinLine = 8,
};
constexpr int kConfigValueLines = 8;

struct DoorConfig {
  std::string bbsType;  // "1" CALLINFO.BBS (Wildcat 1.xx/2.xx), anything else DOOR.SYS
  std::string bbsName;
  std::string sysopFirstName;
  std::string sysopLastName;
  std::string dropFilePath;
  std::string lockedSpeed;  // "NO" or a port speed
  std::string colourBulletinPath;
  std::string plainBulletinPath;
};

// The file's bytes as the set-up program writes them.
std::string doorConfigText(const DoorConfig& config);
// Writes SKAMP.CFG (or the given path) from the configuration. Throws platform::PlatformError.
void writeDoorConfig(const DoorConfig& config, const std::string& path = "SKAMP.CFG");
// The door's start-up reading: lines 1 to 6 into the first six fields; the bulletin paths are
// left as they were. Throws platform::PlatformError: FileNotFound for a missing file,
// BadFileName for an empty name, InputPastEnd for a file of fewer than six lines.
void loadDoorConfig(const std::string& path, DoorConfig& config);
// The door's second reading, after a game: the bulletin paths of lines 7 and 8, each empty when
// the file has no such line. Throws platform::PlatformError as the file's reading does.
void loadBulletinPaths(const std::string& path, DoorConfig& config);

}  // namespace common
