// The door's test harness: a temporary door directory, a manual clock, a headless console and a
// caller on the fake line or on a pseudo-terminal.
#include "tests/door/door_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "door/scores/accounts.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "tests/support/door_directory.h"
#include "tests/support/lock_files.h"
#include "tests/support/pty.h"
#include "tests/support/received.h"

namespace door::testing {

namespace fs = std::filesystem;

namespace {

// Under /dev/null nothing can exist: a fake caller's port that no real device answers to.
const std::string kFakeDevice = "/dev/null/skamp-caller";

constexpr int kAwaitMs = 20000;

// The harness changes directory only once nothing of this process has a lock file of the
// directory it leaves open (see lock_files.h).
void leaveOnceLocksAreLetGo(const fs::path& dir) {
  if (test_support::awaitLockFilesClosed(dir)) return;
  // A test still holding a lock here would leave its files behind wherever it ran next.
  std::fprintf(stderr, "a lock file in %s is still open\n", dir.c_str());
  std::abort();
}

}  // namespace

// The master side of a pseudo-terminal, its bytes collected by a reader thread as they arrive.
class CallerEnd::PtyReader {
 public:
  PtyReader() {
    // Hang-up on close, as a serial port starts out: the door must clear it to keep DTR up.
    termios t{};
    if (tcgetattr(pty_.slave(), &t) != 0) throw std::runtime_error("no pty settings");
    t.c_cflag |= HUPCL;
    if (tcsetattr(pty_.slave(), TCSANOW, &t) != 0) throw std::runtime_error("no pty settings");
    reader_ = std::thread([this] { readLoop(); });
  }
  ~PtyReader() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
  }

  const std::string& devicePath() const { return pty_.slavePath(); }
  void type(const std::string& bytes) { pty_.type(bytes); }

  std::string received() {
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

  void clearReceived() {
    received();
    std::lock_guard<std::mutex> lock(mutex_);
    received_.clear();
  }

  void hangUp() {
    received();
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    pty_.hangUp();
  }

  bool dtrKept() const {
    termios t{};
    return tcgetattr(pty_.slave(), &t) == 0 && (t.c_cflag & HUPCL) == 0;
  }

 private:
  void readLoop() {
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

  // Raw from the start, as the door will set it: a script typed before the door opens the line
  // must arrive byte for byte, not through line editing.
  test_support::Pty pty_{test_support::Pty::Slave::HeldRaw};
  std::mutex mutex_;
  std::string received_;
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::atomic<long> reads_{0};
};

CallerEnd::CallerEnd(CallerKind kind) {
  if (kind == CallerKind::Fake)
    fake_ = std::make_unique<test_support::FakeCaller>();
  else
    pty_ = std::make_unique<PtyReader>();
}

CallerEnd::~CallerEnd() = default;

const std::string& CallerEnd::devicePath() const {
  return fake_ ? kFakeDevice : pty_->devicePath();
}

void CallerEnd::type(const std::string& bytes) {
  if (fake_)
    fake_->type(bytes);
  else
    pty_->type(bytes);
}

std::string CallerEnd::received() {
  return fake_ ? fake_->received() : pty_->received();
}

void CallerEnd::clearReceived() {
  if (fake_)
    fake_->clearReceived();
  else
    pty_->clearReceived();
}

bool CallerEnd::awaitReceived(const std::string& part, int times) {
  if (fake_) return fake_->awaitReceived(part, times, kAwaitMs);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAwaitMs);
  while (test_support::occurrences(pty_->received(), part) < times)
    if (std::chrono::steady_clock::now() >= end) return false;
  return true;
}

void CallerEnd::hangUp() {
  if (fake_)
    fake_->hangUp(test_support::FakeCaller::HangUp::Now);
  else
    pty_->hangUp();
}

bool CallerEnd::dtrKept() const {
  if (fake_) return fake_->released() && fake_->dtrRaisedAtRelease();
  return pty_->dtrKept();
}

test_support::FakeCaller& CallerEnd::fake() {
  if (!fake_) throw std::logic_error("the caller is on a pseudo-terminal");
  return *fake_;
}

std::unique_ptr<platform::CallerLine> CallerEnd::open(const std::string& openText) {
  if (!fake_) throw std::logic_error("the caller is on a pseudo-terminal");
  if (!openText.starts_with(kFakeDevice + ":"))
    throw platform::PlatformError(platform::FailureKind::DeviceUnavailable, "opening " + openText,
                                  "not the test's caller");
  return fake_->line();
}

void HarnessClock::advance(double seconds) {
  ManualClock::advance(seconds);
  std::lock_guard<std::mutex> lock(mutex_);
  ++advances_;
  advanced_.notify_all();
}

bool HarnessClock::awaitAdvances(int times) {
  std::unique_lock<std::mutex> lock(mutex_);
  return advanced_.wait_for(lock, std::chrono::milliseconds(kAwaitMs),
                            [&] { return advances_ >= times; });
}

DoorHarness::DoorHarness(platform::WallTime start, CallerKind callerKind)
    : clock(start), caller(callerKind) {
  oldDir_ = fs::current_path().string();
  leaveOnceLocksAreLetGo(oldDir_);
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
  if (callerKind == CallerKind::Fake)
    s.openLine = [this](const std::string& openText) { return caller.open(openText); };
}

DoorHarness::~DoorHarness() {
  s.line.reset();
  console.reset();
  if (keyWrite_ >= 0) close(keyWrite_);
  if (keyRead_ >= 0) close(keyRead_);
  leaveOnceLocksAreLetGo(dir_.path());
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

void DoorHarness::loadScores() {
  s.scores = door::loadScores(scoreVisit(s));
}

void DoorHarness::settleAndLeaveMenu() {
  pressKeys("\r4\rY\r");
  endsProgram([&] {
    if (s.scores.playerFound)
      settleAccount(s);
    else
      openNewRecord(s);
    runMainMenu(s);
  });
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
