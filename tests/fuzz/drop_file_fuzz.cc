// Fuzzes the drop file: any bytes read as DOOR.SYS land line for line in the 80 entries, the
// CALLINFO.BBS translation moves its lines where DOOR.SYS keeps them, and start-up takes the
// caller, the line settings and the time budget from them. The port line is always replaced by
// this program's own pseudo-terminal (or COM0:), so no real serial port is ever opened.
#include <fcntl.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/door_config.h"
#include "common/text.h"
#include "door/drop_file.h"
#include "door/error_trap.h"
#include "door/session.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "tests/fuzz/fuzz_directory.h"

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "drop file: %s\n", what);
    std::abort();
  }
}

// The caller's end of a pseudo-terminal that stands in for the modem line.
const std::string& ptyPath() {
  static std::string path;
  if (path.empty()) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) std::abort();
    path = ptsname(master);
  }
  return path;
}

using Lines = std::array<std::string, 81>;

// What the translation must make of the lines as read.
Lines translated(const Lines& d) {
  Lines t = d;
  t[1] = d[29] + ":";
  t[2] = d[2];
  static const char* const kSpeeds[] = {"2400", "300", "1200", "9600", "19200"};
  const double code = common::leadingNumber(d[2]);
  for (int i = 0; i < 5; ++i)
    if (code == i) t[2] = kSpeeds[i];
  t[3] = d[27];
  t[10] = d[1];
  t[19] = d[5];
  t[20] = d[6] == "MONO" ? "NG" : d[6] == "COLOR" ? "GR" : "";
  t[21] = "";
  return t;
}

void checkTranslation(const door::DoorSession& read) {
  door::DoorSession s;
  s.dropLines = read.dropLines;
  door::translateCallInfo(s);
  const Lines expected = translated(read.dropLines);
  for (int i : {1, 2, 3, 10, 19, 20, 21})
    check(s.dropLines[i] == expected[i], "a translated entry");
}

void startUp(const std::string& bbsType, bool local, const std::string& lockedSpeed,
             std::vector<std::string> lines) {
  const std::size_t portLine = bbsType == "1" ? 29 : 1;
  if (lines.size() < portLine) lines.resize(portLine);
  if (local)
    lines[portLine - 1] = bbsType == "1" ? "COM0" : "COM0:";
  else
    lines[portLine - 1] = bbsType == "1" ? ptyPath() : ptyPath() + ":";
  fuzzing::writeScratchFile("DOOR.SYS", platform::crlfLines(lines));
  common::DoorConfig config;
  config.bbsType = bbsType;
  config.bbsName = "The Quarry";
  config.dropFilePath = fuzzing::scratchPath("DOOR.SYS");
  config.lockedSpeed = lockedSpeed;
  fuzzing::writeScratchFile("SKAMP.CFG", common::doorConfigText(config));

  platform::ManualClock clock({1991, 3, 14, 10, 0, 0, 0});
  const auto console = platform::Console::headless(-1);
  door::DoorSession s;
  s.console = console.get();
  s.clock = &clock;
  try {
    door::startSession(s, fuzzing::scratchPath("SKAMP.CFG"));
  } catch (const door::DoorFailure& f) {
    // Only the line can fail here: the files are this program's own.
    check(f.location == door::kLocationOpenLine, "start-up failed outside opening the line");
    check(!local, "a local session opened a line");
    return;
  }
  check(s.callerName == s.dropLines[10], "the caller's name");
  check(s.localMode == (local ? 1 : 0), "local mode");
  check(local || s.line, "the line is not open");
  check(s.lineSettings.empty() || s.dropLines[3] == "7" || s.dropLines[3] == "8",
        "line settings without 7 or 8 data bits");
  // Minutes times 60, less one minute, rounded; digits past any clock are held far off.
  const double minutes = common::leadingNumber(s.dropLines[19]);
  const long budget = s.sessionEnd - s.sessionStart;
  check(budget >= -1e12 && budget <= 1e12, "time budget out of bounds");
  if (minutes > -1e6 && minutes < 1e6)
    check(budget == static_cast<long>(std::nearbyint(minutes * 60)) - 60, "time budget");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string bbsType = in.ConsumeBool() ? "1" : "2";
  const bool local = in.ConsumeBool();
  // A speed as the set-up program takes it: one line, without DOS's end-of-file mark.
  std::string lockedSpeed = in.ConsumeRandomLengthString(24);
  std::erase_if(lockedSpeed, [](char c) { return c == '\r' || c == '\n' || c == '\x1A'; });
  const std::string bytes = in.ConsumeRemainingBytesAsString();

  fuzzing::writeScratchFile("DOOR.SYS", bytes);
  const std::vector<std::string> lines = platform::readLines(fuzzing::scratchPath("DOOR.SYS"));
  door::DoorSession read;
  read.config.dropFilePath = fuzzing::scratchPath("door.sys");  // matched without regard to case
  door::readDropFile(read);
  check(read.dropLines[0].empty(), "entry 0 is filled");
  for (std::size_t i = 1; i <= 80; ++i) {
    const std::string expected = i <= lines.size() ? lines[i - 1] : "";
    check(read.dropLines[i] == expected, "an entry is not its line");
    check(read.dropLines[i].find('\n') == std::string::npos, "a line end inside an entry");
  }
  checkTranslation(read);
  startUp(bbsType, local, lockedSpeed, lines);
  return 0;
}
