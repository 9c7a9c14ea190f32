// The door's test harness: a temporary door directory, a manual clock, a headless console and a
// caller on a pseudo-terminal.
#include "tests/door/door_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "platform/files.h"
#include "tests/support/door_directory.h"

namespace door::testing {

namespace fs = std::filesystem;

CallerEnd::CallerEnd() {
  // Hang-up on close, as a serial port starts out: the door must clear it to keep DTR up.
  termios t{};
  if (tcgetattr(pty_.slave(), &t) != 0) throw std::runtime_error("no pty settings");
  t.c_cflag |= HUPCL;
  if (tcsetattr(pty_.slave(), TCSANOW, &t) != 0) throw std::runtime_error("no pty settings");
  reader_ = std::thread([this] { readLoop(); });
}

CallerEnd::~CallerEnd() {
  stop_ = true;
  if (reader_.joinable()) reader_.join();
}

void CallerEnd::readLoop() {
  char buffer[4096];
  while (!stop_) {
    pollfd p{pty_.master(), POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    if (!(p.revents & POLLIN)) {
      if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return;
      continue;
    }
    const ssize_t n = read(pty_.master(), buffer, sizeof buffer);
    if (n <= 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    received_.append(buffer, static_cast<std::size_t>(n));
    ++reads_;
  }
}

void CallerEnd::type(const std::string& bytes) {
  pty_.type(bytes);
}

std::string CallerEnd::received() {
  // Quiet means nothing waiting on the master and no read for a few rounds.
  long lastReads = -1;
  int quietRounds = 0;
  for (int round = 0; round < 200 && quietRounds < 3; ++round) {
    int waiting = 0;
    if (pty_.master() >= 0) ioctl(pty_.master(), FIONREAD, &waiting);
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
  pty_.hangUp();
}

bool CallerEnd::dtrKept() const {
  termios t{};
  return tcgetattr(pty_.slave(), &t) == 0 && (t.c_cflag & HUPCL) == 0;
}

DoorHarness::DoorHarness(platform::WallTime start) : clock(start) {
  oldDir_ = fs::current_path().string();
  fs::current_path(dir_.path());
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
  keyWrite_ = fds[1];
  keyRead_ = fds[0];
  console = platform::Console::headless(keyRead_);
  s.console = console.get();
  s.clock = &clock;
  // A fixed key for the computer's moves, so a scripted game plays the same at every run (a
  // visit draws its own); tests that need particular moves set one of their own.
  s.moveKey = std::array<std::uint32_t, 4>{0x5eed, 1, 2, 3};
}

DoorHarness::~DoorHarness() {
  s.line.reset();
  console.reset();
  if (keyWrite_ >= 0) close(keyWrite_);
  if (keyRead_ >= 0) close(keyRead_);
  std::error_code ignored;
  fs::current_path(oldDir_, ignored);
}

void DoorHarness::writeFile(const std::string& name, const std::string& bytes) {
  dir_.write(name, bytes);
}

std::string DoorHarness::readFile(const std::string& name) const {
  return dir_.read(name);
}

bool DoorHarness::fileExists(const std::string& name) const {
  return dir_.has(name);
}

void DoorHarness::writeVisitFiles(const VisitOptions& o) {
  writeFile("SKAMP.CFG", platform::crlfLines({o.bbsType, o.bbsName, "Ann", "Lee", "DOOR.SYS",
                                              o.lockedSpeed, o.withBulletins ? "BULL.SCR" : "",
                                              o.withBulletins ? "BULL.BBS" : "", ""}));
  std::vector<std::string> door(21);
  door[0] = caller.devicePath() + ":";
  door[1] = o.connectSpeed;
  door[2] = o.dataBits;
  // Chars: GCC 12 misreads one-letter literals here (PR 105329).
  door[3] = 'Y';
  door[4] = 'Y';
  door[5] = 'Y';
  door[6] = 'Y';
  door[7] = '1';
  door[8] = '1';
  door[9] = o.callerName;
  door[10] = "Tulsa, OK";
  door[18] = std::to_string(o.minutes);
  door[19] = o.colour ? "GR" : "NG";
  door[20] = o.screenLength;
  writeFile("DOOR.SYS", platform::crlfLines(door));
  test_support::placeShippedFiles(dir_.path());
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
