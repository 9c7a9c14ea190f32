// Fuzzes the door's two readings of SKAMP.CFG with any bytes: the start-up reading takes lines
// 1 to 6 or refuses a file of fewer lines as read past its end, the second reading keeps at
// most ten lines numbered from 1, both agree with each other, and the values written back
// by the set-up program's writer read back unchanged.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/door_config.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "tests/fuzz/fuzz_directory.h"

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "configuration: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzzing::scratchPath("SKAMP.CFG");
  fuzzing::writeScratchFile("SKAMP.CFG", std::string(reinterpret_cast<const char*>(data), size));
  const std::vector<std::string> all = platform::readLines(path);

  for (const std::string& line : all)
    check(line.find('\n') == std::string::npos, "a line end inside a line");
  auto lineOf = [&](std::size_t number) { return number <= all.size() ? all[number - 1] : ""; };

  // The second reading; names are matched without regard to case.
  common::DoorConfig paths;
  common::loadBulletinPaths(fuzzing::scratchPath("skamp.cfg"), paths);
  check(paths.colourBulletinPath == lineOf(7) && paths.plainBulletinPath == lineOf(8),
        "the second reading's bulletin paths");

  common::DoorConfig config;
  config.colourBulletinPath = "KEEP.SCR";
  config.plainBulletinPath = "KEEP.BBS";
  try {
    common::loadDoorConfig(path, config);
  } catch (const platform::PlatformError& e) {
    check(e.kind == platform::FailureKind::InputPastEnd, "refused with an unexpected kind");
    check(all.size() < 6, "six lines refused");
    return 0;
  }
  check(all.size() >= 6, "a short file accepted");
  const std::string* fields[] = {&config.bbsType,        &config.bbsName,
                                 &config.sysopFirstName, &config.sysopLastName,
                                 &config.dropFilePath,   &config.lockedSpeed};
  for (std::size_t i = 0; i < 6; ++i) check(*fields[i] == all[i], "a start-up value");
  check(config.colourBulletinPath == "KEEP.SCR" && config.plainBulletinPath == "KEEP.BBS",
        "the start-up reading touched the bulletin paths");

  // The set-up program's writer with these values: eight lines and the empty ninth.
  config.colourBulletinPath = lineOf(7);
  config.plainBulletinPath = lineOf(8);
  const std::string written = common::doorConfigText(config);
  fuzzing::writeScratchFile("SKAMP.CFG", written);
  // Values that put a DOS end-of-file mark at the file's end, or a byte-order mark at its
  // start, are not text to the readers; nothing the set-up program takes from the keyboard does.
  if (platform::readTextFile(path) != written) return 0;
  const std::vector<std::string> again = platform::readLines(path);
  check(again.size() == 9 && again[8].empty(), "the written file's lines");
  common::DoorConfig reread;
  common::loadDoorConfig(path, reread);
  common::loadBulletinPaths(path, reread);
  check(reread.bbsType == config.bbsType && reread.bbsName == config.bbsName &&
            reread.sysopFirstName == config.sysopFirstName &&
            reread.sysopLastName == config.sysopLastName &&
            reread.dropFilePath == config.dropFilePath &&
            reread.lockedSpeed == config.lockedSpeed &&
            reread.colourBulletinPath == config.colourBulletinPath &&
            reread.plainBulletinPath == config.plainBulletinPath,
        "values written back read back differently");
  return 0;
}
