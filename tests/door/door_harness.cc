// The door's test harness: a temporary door directory, a manual clock, a headless console and a
// caller on a pseudo-terminal.
#include "tests/door/door_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "platform/files.h"

namespace door::testing {

namespace fs = std::filesystem;

CallerEnd::CallerEnd() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
    throw std::runtime_error("no pseudo-terminal");
  slavePath_ = ptsname(master_);
  // Hold the slave open ourselves so the master never sees a hang-up before the door opens it.
  holdSlave_ = open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  // Raw from the start, as the door will set it: a script typed before the door opens the line
  // must arrive byte for byte, not through line editing.
  termios raw{};
  if (holdSlave_ >= 0 && tcgetattr(holdSlave_, &raw) == 0) {
    cfmakeraw(&raw);
    tcsetattr(holdSlave_, TCSANOW, &raw);
  }
  reader_ = std::thread([this] { readLoop(); });
}

CallerEnd::~CallerEnd() {
  stop_ = true;
  if (reader_.joinable()) reader_.join();
  if (master_ >= 0) close(master_);
  if (holdSlave_ >= 0) close(holdSlave_);
}

void CallerEnd::readLoop() {
  char buffer[4096];
  while (!stop_) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    if (!(p.revents & POLLIN)) {
      if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return;
      continue;
    }
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    received_.append(buffer, static_cast<std::size_t>(n));
    ++reads_;
  }
}

void CallerEnd::type(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    if (n < 0) throw std::runtime_error("caller cannot type");
    done += static_cast<std::size_t>(n);
  }
}

std::string CallerEnd::received() {
  // Quiet means nothing waiting on the master and no read for a few rounds.
  long lastReads = -1;
  int quietRounds = 0;
  for (int round = 0; round < 200 && quietRounds < 3; ++round) {
    int waiting = 0;
    if (master_ >= 0) ioctl(master_, FIONREAD, &waiting);
    const long reads = reads_;
    quietRounds = (waiting == 0 && reads == lastReads) ? quietRounds + 1 : 0;
    lastReads = reads;
    poll(nullptr, 0, 10);
  }
  std::lock_guard<std::mutex> lock(mutex_);
  return received_;
}

void CallerEnd::clearReceived() {
  received();
  std::lock_guard<std::mutex> lock(mutex_);
  received_.clear();
}

void CallerEnd::hangUp() {
  received();
  stop_ = true;
  if (reader_.joinable()) reader_.join();
  if (holdSlave_ >= 0) close(holdSlave_);
  holdSlave_ = -1;
  if (master_ >= 0) close(master_);
  master_ = -1;
}

DoorHarness::DoorHarness(platform::WallTime start) : clock(start) {
  char pattern[] = "/tmp/skamp-door-XXXXXX";
  if (!mkdtemp(pattern)) throw std::runtime_error("no temporary directory");
  dir_ = pattern;
  oldDir_ = fs::current_path().string();
  fs::current_path(dir_);
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
  keyWrite_ = fds[1];
  keyRead_ = fds[0];
  console = platform::Console::headless(keyRead_);
  s.console = console.get();
  s.clock = &clock;
}

DoorHarness::~DoorHarness() {
  s.line.close();
  console.reset();
  if (keyWrite_ >= 0) close(keyWrite_);
  if (keyRead_ >= 0) close(keyRead_);
  std::error_code ignored;
  fs::current_path(oldDir_, ignored);
  fs::remove_all(dir_, ignored);
}

void DoorHarness::writeFile(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string DoorHarness::readFile(const std::string& name) const {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool DoorHarness::fileExists(const std::string& name) const {
  return fs::exists(name);
}

void DoorHarness::writeVisitFiles(const VisitOptions& o) {
  writeFile("SKAMP.CFG", platform::crlfLines({o.bbsType, o.bbsName, "Ann", "Lee", "DOOR.SYS",
                                              o.lockedSpeed, o.withBulletins ? "BULL.SCR" : "",
                                              o.withBulletins ? "BULL.BBS" : "", ""}));
  std::vector<std::string> door(21);
  door[0] = caller.devicePath() + ":";
  door[1] = o.connectSpeed;
  door[2] = o.dataBits;
  door[3] = "Y";
  door[4] = "Y";
  door[5] = "Y";
  door[6] = "Y";
  door[7] = "1";
  door[8] = "1";
  door[9] = o.callerName;
  door[10] = "Tulsa, OK";
  door[18] = std::to_string(o.minutes);
  door[19] = o.colour ? "GR" : "NG";
  door[20] = o.screenLength;
  writeFile("DOOR.SYS", platform::crlfLines(door));
  const std::string dist = std::string(SKAMP_SOURCE_DIR) + "/dist/";
  for (const char* name : {"SKAMP.SCO", "SKAMP.TXT"}) {
    if (fileExists(name)) continue;
    if (fs::exists(dist + name)) {
      fs::copy_file(dist + name, name);
    } else {
      writeFile(name, std::string(name) == "SKAMP.SCO" ? "\"\",0\r\n" : "Instructions.\r\n");
    }
  }
}

void DoorHarness::startCaller(const VisitOptions& options) {
  writeVisitFiles(options);
  startSession(s, "SKAMP.CFG");
}

void DoorHarness::startLocal() {
  startSession(s, "LOCAL");
}

void DoorHarness::runProgram(const std::string& argument) {
  runDoor(s, argument);
}

void DoorHarness::pressKeys(const std::string& bytes) {
  if (write(keyWrite_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    throw std::runtime_error("keys lost");
}

std::string screenRow(const DoorSession& s, int row) {
  return s.console->screen.rowText(row);
}

}  // namespace door::testing
