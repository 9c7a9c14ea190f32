// Fuzzes the drop file: any bytes read as DOOR.SYS give its values line for line, as
// CALLINFO.BBS each value from its own line, as DOOR32.SYS a port and line it can name; and
// start-up takes the caller, the line settings and the time budget from the record. The port
// line is always replaced by this program's own pseudo-terminal (or COM0:), so no real serial
// port is ever opened.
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
#include "door/drop_files/callinfo_bbs.h"
#include "door/drop_files/door32_sys.h"
#include "door/drop_files/door_sys.h"
#include "door/drop_files/drop_file.h"
#include "door/foundation/door_failure.h"
#include "door/foundation/session.h"
#include "door/program/error_trap.h"
#include "door/program/startup.h"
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

bool oneLine(const std::string& text) {
  return text.find('\n') == std::string::npos && text.find('\r') == std::string::npos;
}

// Each format's record from the lines as read: every value on its own line, as written.
void checkRecords(const std::vector<std::string>& lines) {
  auto line = [&](std::size_t n) { return n <= lines.size() ? lines[n - 1] : std::string(); };

  // Named DOOR.SYS, in any case, it is DOOR.SYS whatever the board type.
  const door::DropInfo doorSys = door::readDropFile(fuzzing::scratchPath("door.sys"), "1");
  check(doorSys.port == line(1) && doorSys.connectSpeed == line(2) && doorSys.dataBits == line(3) &&
            doorSys.callerName == line(10),
        "a DOOR.SYS value is not its line");
  check(oneLine(doorSys.port) && oneLine(doorSys.callerName), "a line end inside a value");
  check(doorSys.minutes == common::leadingNumber(line(19)) &&
            doorSys.screenLength == common::leadingNumber(line(21)),
        "DOOR.SYS numbers");
  check(doorSys.colour == (line(20) == "GR"), "DOOR.SYS colour");
  check(!doorSys.handedOverLine, "DOOR.SYS handed a line over");

  const door::DropInfo callInfo = door::parseCallInfoBbs(lines);
  static const char* const kSpeeds[] = {"2400", "300", "1200", "9600", "19200"};
  std::string speed = line(2);
  const double code = common::leadingNumber(line(2));
  for (int i = 0; i < 5; ++i)
    if (code == i) speed = kSpeeds[i];
  check(callInfo.port == line(29) + ":" && callInfo.connectSpeed == speed &&
            callInfo.dataBits == line(27) && callInfo.callerName == line(1),
        "a CALLINFO.BBS value is not its line");
  check(callInfo.colour == (line(6) == "COLOR") && callInfo.screenLength == 0,
        "CALLINFO.BBS screen");

  const door::DropInfo door32 = door::parseDoor32Sys(lines);
  check(door32.port == "COM0:" || door32.port == "COM1:" || door32.port.empty(), "DOOR32 port");
  check(door32.dataBits == "8" && door32.screenLength == 0, "DOOR32 data bits or screen");
  check(door32.handedOverLine.has_value() == (door32.port == "COM1:"), "DOOR32 line");
  check(!door32.handedOverLine || door32.handedOverLine->fd >= -1, "DOOR32 descriptor");
}

void startUp(const std::string& bbsType, bool local, const std::string& lockedSpeed,
             std::vector<std::string> lines) {
  const std::size_t portLine = bbsType == "1" ? 29 : 1;
  const std::string name = bbsType == "1" ? "CALLINFO.BBS" : "DOOR.SYS";
  if (lines.size() < portLine) lines.resize(portLine);
  if (local)
    lines[portLine - 1] = bbsType == "1" ? "COM0" : "COM0:";
  else
    lines[portLine - 1] = bbsType == "1" ? ptyPath() : ptyPath() + ":";
  fuzzing::writeScratchFile(name, platform::crlfLines(lines));
  const door::DropInfo drop =
      bbsType == "1" ? door::parseCallInfoBbs(lines) : door::parseDoorSys(lines);
  common::DoorConfig config;
  config.bbsType = bbsType;
  config.bbsName = "The Quarry";
  config.dropFilePath = fuzzing::scratchPath(name);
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
  check(s.callerName == drop.callerName, "the caller's name");
  check(s.localMode == local, "local mode");
  check(local || s.line, "the line is not open");
  check(s.lineSettings.empty() || drop.dataBits == "7" || drop.dataBits == "8",
        "line settings without 7 or 8 data bits");
  // Minutes times 60, less one minute, rounded; digits past any clock are held far off.
  const double minutes = drop.minutes;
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
  checkRecords(lines);
  startUp(bbsType, local, lockedSpeed, lines);
  return 0;
}
