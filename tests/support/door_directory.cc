// Door directories for the built SKAMP, the test board's files, and SKAMP as a child.
#include "tests/support/door_directory.h"

#include "platform/files.h"

namespace test_support {

namespace fs = std::filesystem;

const std::string& skampPath() {
  // Both parts are joined at compile time from the build's directory macro, and the string is
  // built once on first call.
  static const std::string path = SKAMP_BINARY_DIR "/door/SKAMP";
  return path;
}

void placeShippedFiles(const fs::path& dir) {
  for (const char* name : {"SKAMP.SCO", "SKAMP.TXT"}) {
    // A file already in dir is kept, so only the missing ones are added.
    if (fs::exists(dir / name)) continue;
    const fs::path shipped = fs::path(SKAMP_SOURCE_DIR) / "dist" / name;
    if (fs::exists(shipped))
      fs::copy_file(shipped, dir / name);
    else
      writeFile(dir / name, std::string(name) == "SKAMP.SCO" ? "\"\",0\r\n" : "Instructions.\r\n");
  }
}

common::DoorConfig boardConfig(const std::string& dropFile) {
  common::DoorConfig config;
  config.bbsType = '2';  // a char: GCC 12 misreads a one-letter literal (PR 105329)
  config.bbsName = "The Quarry";
  config.sysopFirstName = "Ann";
  config.sysopLastName = "Lee";
  config.dropFilePath = dropFile;
  config.lockedSpeed = "NO";
  return config;
}

std::vector<std::string> doorSysLines(const std::string& port, const std::string& callerName) {
  std::vector<std::string> lines(21);
  lines[0] = port;
  lines[1] = "2400";
  lines[2] = '8';  // a char, as above
  lines[9] = callerName;
  lines[18] = "60";
  lines[19] = "GR";
  return lines;
}

void writeBoardVisit(const TempDir& dir, const std::string& port, const std::string& callerName) {
  dir.write("SKAMP.CFG", common::doorConfigText(boardConfig("DOOR.SYS")));
  // DOOR.SYS is written with CR LF line endings.
  dir.write("DOOR.SYS", platform::crlfLines(doorSysLines(port, callerName)));
}

DoorDirectory::DoorDirectory(const std::string& prefix) : TempDir(prefix) {
  placeShippedFiles(path());
}

SkampProcess::SkampProcess(const std::string& dir, const std::vector<std::string>& args,
                           const std::function<void()>& setUp)
    : ChildProcess(
          dir, skampPath(),
          [&] {
            // The lambda builds argv inside the base-class initializer, which runs before any
            // member could hold it; argv[0] is "SKAMP", while the file run is skampPath().
            std::vector<std::string> argv = {"SKAMP"};
            argv.insert(argv.end(), args.begin(), args.end());
            return argv;
          }(),
          setUp) {}

}  // namespace test_support
