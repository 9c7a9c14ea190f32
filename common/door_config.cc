// SKAMP.CFG: writing it from a DoorConfig, and the door's two readings of it.
#include "common/door_config.h"

#include "platform/failure.h"
#include "platform/files.h"

namespace common {

namespace {
// Far above the nine lines set-up writes: a bigger file, or a device, is refused.
constexpr std::size_t kConfigCap = 16 * 1024;
}  // namespace

std::string doorConfigText(const DoorConfig& config) {
  // The empty ninth line is part of the format: the door's second reading sees it.
  return platform::crlfLines({config.bbsType, config.bbsName, config.sysopFirstName,
                              config.sysopLastName, config.dropFilePath, config.lockedSpeed,
                              config.colourBulletinPath, config.plainBulletinPath, ""});
}

void writeDoorConfig(const DoorConfig& config, const std::string& path) {
  platform::replaceFile(platform::resolveDosPath(path), doorConfigText(config));
}

void loadDoorConfig(const std::string& path, DoorConfig& config) {
  std::vector<std::string> lines = platform::readLines(platform::resolveDosPath(path), kConfigCap);
  std::string* fields[] = {&config.bbsType,       &config.bbsName,      &config.sysopFirstName,
                           &config.sysopLastName, &config.dropFilePath, &config.lockedSpeed};
  // Fields are filled in order, so a short file leaves the ones before its end read.
  for (std::size_t i = 0; i < std::size(fields); ++i) {
    if (i >= lines.size())
      throw platform::PlatformError(platform::FailureKind::InputPastEnd,
                                    path + ": input past end of file");
    *fields[i] = lines[i];
  }
}

void loadBulletinPaths(const std::string& path, DoorConfig& config) {
  const std::vector<std::string> lines =
      platform::readLines(platform::resolveDosPath(path), kConfigCap);
  auto line = [&](int number) {
    return static_cast<std::size_t>(number) <= lines.size() ? lines[number - 1] : std::string();
  };
  config.colourBulletinPath = line(kColourBulletinLine);
  config.plainBulletinPath = line(kPlainBulletinLine);
}

}  // namespace common
