// Fuzzes line input with whatever the caller sends and the sysop presses. The session is set up
// as start-up does for a caller: the line is one end of a socket pair, the console is headless
// with its keys in a closed pipe, and the hot keys are armed. The caller is played from the
// clock, a manual one that moves on by a chosen step at every reading (so time-outs, warnings,
// the time limit and midnight are reached without waiting): once the door has taken every byte,
// it hangs up or idles until the door gives up on it. What the door sends is read and dropped
// as it comes, by a thread of its own.
// ask is called until the visit ends, and every answer and the exit are checked.
#include <fcntl.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "door/foundation/door_failure.h"
#include "door/foundation/session.h"
#include "door/terminal/colour.h"
#include "door/terminal/hot_keys.h"
#include "door/terminal/input.h"
#include "door/terminal/time_limit.h"
#include "platform/clock.h"
#include "platform/console.h"

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "line input: %s\n", what);
    std::abort();
  }
}

// The caller, played from a manual clock that moves on by `step` seconds at every reading. Once
// the door has taken every byte the caller sent, the caller either hangs up or idles: whenever
// the door is about to wait, time passes and the modem sends one NUL, which the door ignores at
// a prompt, so each wait ends at once and the time-out comes without a real pause.
class ScriptedCaller : public platform::Clock {
 public:
  ScriptedCaller(platform::WallTime start, double step, bool idles, int doorEnd, int callerEnd)
      : clock_(start), step_(step), idles_(idles), doorEnd_(doorEnd), callerEnd_(callerEnd) {}
  platform::WallTime now() const override {
    const platform::WallTime t = clock_.now();
    clock_.advance(step_);
    play(false);
    return t;
  }
  // The door times the caller on this one; every reading moves on as well.
  double monotonic() const override {
    const double m = clock_.monotonic();
    clock_.advance(step_);
    play(false);
    return m;
  }
  // Asked just before every wait: the caller acts then too, so the door never sleeps on a
  // silent line (the chat has no deadline and would wait for ever).
  bool isManual() const override {
    play(true);
    return true;
  }
  void advance(double seconds) override { clock_.advance(seconds); }

 private:
  // A day and an hour of idling, far past the five-minute time-out of any line.
  static constexpr double kLongestIdle = 90000;
  static constexpr double kIdleStep = 100;

  void play(bool doorWaits) const {
    if (hungUp_) return;
    int waiting = 0;
    if (ioctl(doorEnd_, FIONREAD, &waiting) != 0 || waiting > 0) return;
    if (idles_ && idled_ < kLongestIdle) {
      if (!doorWaits) return;
      clock_.advance(kIdleStep);
      idled_ += kIdleStep;
      check(::send(callerEnd_, "", 1, MSG_DONTWAIT) == 1, "the caller cannot idle");
      return;
    }
    ::shutdown(callerEnd_, SHUT_RDWR);
    hungUp_ = true;
  }

  mutable platform::ManualClock clock_;
  double step_;
  bool idles_;
  int doorEnd_, callerEnd_;
  mutable double idled_ = 0;
  mutable bool hungUp_ = false;
};

void writeAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    check(n > 0, "cannot feed the input");
    done += static_cast<std::size_t>(n);
  }
}

struct Fds {
  int fd[2] = {-1, -1};
  ~Fds() {
    for (int f : fd)
      if (f >= 0) ::close(f);
  }
};

void checkAnswer(const door::DoorSession& s, const std::string& answer) {
  check(answer.size() <= 255, "the answer is longer than 255 characters");
  for (char c : answer)
    check(static_cast<unsigned char>(c) >= ' ', "a control character in the answer");
  check(answer.find(';') == std::string::npos, "a ';' in the answer");
  check(s.term.in.typeAhead.find(';') == std::string::npos, "a ';' in the type-ahead");
  check(s.term.in.typeAhead.empty() || s.term.in.typeAhead.back() == '\r',
        "type-ahead without its last end");
  check(!s.term.out.stayOnLine && s.term.out.held.empty() && s.term.out.sequence.empty(),
        "the routine in hand is not left clear");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const int startSecond = in.ConsumeIntegralInRange(0, 86399);
  const double step = in.ConsumeIntegralInRange(0, 600) / 10.0;
  const int minutes = in.ConsumeIntegralInRange(-2, 30);
  const bool colour = in.ConsumeBool();
  const int screenLength = in.ConsumeIntegralInRange(0, 30);
  const bool idles = in.ConsumeBool();
  const std::string keys = in.ConsumeRandomLengthString(64);
  const std::string callerBytes = in.ConsumeRemainingBytesAsString();

  Fds line, keyPipe;
  check(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, line.fd) == 0, "socketpair");
  check(pipe2(keyPipe.fd, O_CLOEXEC) == 0, "pipe");
  writeAll(line.fd[1], callerBytes);
  writeAll(keyPipe.fd[1], keys);
  ::close(keyPipe.fd[1]);
  keyPipe.fd[1] = -1;

  // Many small writes fill a socket long before their bytes would: read them as they come, so
  // the door never waits on a caller who has stopped reading.
  std::thread reader([callerEnd = line.fd[1]] {
    char buffer[4096];
    while (::recv(callerEnd, buffer, sizeof buffer, 0) > 0) {
    }
  });
  ScriptedCaller clock(
      {1991, 3, 14, startSecond / 3600, startSecond / 60 % 60, startSecond % 60, 0}, step, idles,
      line.fd[0], line.fd[1]);
  const auto console = platform::Console::headless(keyPipe.fd[0]);
  door::DoorSession s;
  s.console = console.get();
  s.clock = &clock;
  s.gameTitle = "ScamperQuarryChaser!";
  s.versionText = "Version 2.1";
  s.callerName = "Ann Caller";
  s.config.bbsName = "The Quarry";
  s.screenLength = screenLength;
  s.line = platform::takeCallerLine({platform::LineKind::Serial, line.fd[0]});
  line.fd[0] = -1;  // the line owns it now
  if (colour)
    door::enableColour(s);
  else
    door::disableColour(s);
  door::armHotKeys(s);
  s.sessionStart = door::secondsOfDay(s);
  s.sessionEnd = s.sessionStart + minutes * 60L - 60;

  bool ended = false;
  // Each answer takes at least one byte or key from a finite supply, so this bound is never
  // reached unless input stops ending.
  for (std::size_t answers = 0; !ended; ++answers) {
    check(answers <= callerBytes.size() + keys.size() + 1, "line input never ends");
    try {
      const std::string answer = door::ask(s, "Your move? ");
      checkAnswer(s, answer);
    } catch (const door::DoorEnd&) {
      ended = true;
    }
  }
  check(!s.line, "the visit ended without releasing the line");
  ::shutdown(line.fd[1], SHUT_RDWR);
  reader.join();
  return 0;
}
