// The built SKAMP with its clock run past midnight by libfaketime: a caller idle at the menu
// from 23:57 is sent back after five minutes, and one whose time runs out after midnight is
// told so at the next line; a result kept beside the score file on the month's last day counts
// for that month at the new month's first game. faketime starts the clocks at the given moment and
// runs them, and the door's poll() time-outs, that many times faster; its monotonic clock is faked
// as well (the door counts on it), so nothing here may turn that off.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/door_config.h"
#include "platform/files.h"
#include "tests/support/child_process.h"
#include "tests/support/door_directory.h"
#include "tests/support/pty.h"
#include "tests/support/received.h"
#include "tests/support/shell.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using test_support::ChildProcess;
using test_support::DoorDirectory;
using test_support::occurrences;
using test_support::Pty;
using test_support::quietStdio;
using test_support::skampPath;

const std::string kMenuPrompt = "Enter your selection ==> ";
const std::string kIdleMessage = "No input in 5 minutes!  Returning to BBS.";
const std::string kTimeUp = "TIME LIMIT EXCEEDED!";

double secondsSince(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// env's command line that runs SKAMP with the arguments under faketime with the given start and
// speed. Settings a sysop's environment may hold that would stop the monotonic clock being faked
// or the faked time starting at once are cleared. A sanitized SKAMP must not insist on its
// runtime coming before libfaketime.
std::vector<std::string> underFaketime(const std::string& faketime,
                                       const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"env"};
  for (const char* name :
       {"FAKETIME_DONT_FAKE_MONOTONIC", "DONT_FAKE_MONOTONIC", "FAKETIME_TIMESTAMP_FILE",
        "FAKETIME_START_AFTER_SECONDS", "FAKETIME_STOP_AFTER_SECONDS",
        "FAKETIME_START_AFTER_NUMCALLS", "FAKETIME_STOP_AFTER_NUMCALLS", "FAKETIME_XRESET",
        "FAKETIME_NO_CACHE"}) {
    argv.insert(argv.end(), {"-u", name});
  }
  const char* asan = std::getenv("ASAN_OPTIONS");
  argv.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") +
                 "verify_asan_link_order=0");
  argv.insert(argv.end(), {"TZ=UTC0", "faketime", "-f", faketime, skampPath()});
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

// A caller on a pseudo-terminal named in DOOR.SYS with the given minutes, and SKAMP started
// under faketime with the given start and speed ("@2026-12-12 23:57:00 x60").
class FakedVisit {
 public:
  FakedVisit(const std::string& faketime, int minutes) {
    std::vector<std::string> lines = test_support::doorSysLines(caller.slavePath(), "Ann Caller");
    lines[18] = std::to_string(minutes);
    dir.write("SKAMP.CFG", common::doorConfigText(test_support::boardConfig("DOOR.SYS")));
    dir.write("DOOR.SYS", platform::crlfLines(lines));
    const std::vector<std::string> argv = underFaketime(faketime, {"SKAMP.CFG"});
    started = Clock::now();
    door = std::make_unique<ChildProcess>(dir.path().string(), "env", argv, [] { quietStdio(); });
  }

  // Reads what the door sends for up to `seconds`, answering each Enter prompt of the opening
  // screens, until one of the texts arrives; true when one has.
  bool waitFor(const std::vector<std::string>& texts, double seconds) {
    const auto start = Clock::now();
    while (secondsSince(start) < seconds) {
      if (caller.receive(50) && firstByte == Clock::time_point{}) firstByte = Clock::now();
      const std::string& got = caller.received();
      if (occurrences(got, "] to continue...") > enters_) {
        ++enters_;
        caller.type("\r");
      }
      for (const std::string& text : texts)
        if (got.find(text) != std::string::npos) return true;
    }
    return false;
  }

  DoorDirectory dir{"skamp-midnight-"};
  Pty caller;
  std::unique_ptr<ChildProcess> door;
  Clock::time_point started;    // before the door's clocks start
  Clock::time_point firstByte;  // after the door set its time budget

 private:
  int enters_ = 0;
};

class MidnightProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(skampPath()));
    ASSERT_FALSE(test_support::shell("command -v faketime").output.empty())
        << "faketime is not installed (scripts/install-deps installs it)";
  }

  // The door ended as a visit ends, not as a failure; what the caller received to the end.
  static std::string expectVisitEnded(FakedVisit& visit) {
    EXPECT_TRUE(visit.door->waitForExit(20000));
    EXPECT_TRUE(WIFEXITED(visit.door->status()));
    EXPECT_EQ(WEXITSTATUS(visit.door->status()), 0);
    EXPECT_FALSE(visit.dir.has("DPERR.LOG"));
    while (visit.caller.receive(100)) {
    }
    return visit.caller.received();
  }
};

// 60 times faster, five minutes are five seconds. The door that counted the seconds of the
// day waited at the menu from 23:57 until 00:05 the day after, a day's time-out.
TEST_F(MidnightProgram, ACallerIdleAtTheMenuFrom2357IsSentBackAfterFiveMinutes) {
  constexpr double kSpeed = 60;
  FakedVisit visit("@2026-12-12 23:57:00 x60", 60);
  ASSERT_TRUE(visit.waitFor({kMenuPrompt}, 60)) << visit.caller.received();
  const auto menu = Clock::now();
  // Far beyond five faked minutes even on a loaded machine, far short of the day.
  const bool timedOut = visit.waitFor({kIdleMessage}, 60);
  const double idle = secondsSince(menu) * kSpeed;
  ASSERT_TRUE(timedOut) << "still at the menu " << idle << " faked seconds later";
  // Not before the five minutes, less the moment between the prompt and the door's deadline
  // (the message is seen a little after it was sent, never before).
  EXPECT_GE(idle, 270);
  const std::string received = expectVisitEnded(visit);
  EXPECT_TRUE(received.ends_with(kIdleMessage + "\r\n")) << received;
  EXPECT_EQ(occurrences(received, kTimeUp), 0);
}

// 10 times faster, two minutes at 23:59:30 are a budget of 60 seconds that runs out at
// 00:00:30 faked, six seconds after start-up. The caller presses Enter at the menu after it:
// that line ends the call. The door that counted the seconds of the day let the caller play
// on, the clock having gone back to 0.
TEST_F(MidnightProgram, TimeRunningOutAfterMidnightEndsTheCallAtTheNextLine) {
  constexpr double kSpeed = 10;
  constexpr double kBudget = 60;
  FakedVisit visit("@2026-12-12 23:59:30 x10", 2);
  // On a machine slow enough, the budget may run out at a line of the opening screens.
  ASSERT_TRUE(visit.waitFor({kMenuPrompt, kTimeUp}, 60)) << visit.caller.received();
  if (visit.caller.received().find(kTimeUp) == std::string::npos) {
    // A little past the budget, counted from a moment after start-up set it.
    while (secondsSince(visit.firstByte) * kSpeed < kBudget + 10) visit.caller.receive(100);
    visit.caller.type("\r");
    ASSERT_TRUE(visit.waitFor({kTimeUp}, 30)) << visit.caller.received();
  }
  // Never before the budget: counted from before the door started, that is certain.
  EXPECT_GE(secondsSince(visit.started) * kSpeed, kBudget);
  const std::string received = expectVisitEnded(visit);
  EXPECT_TRUE(received.ends_with(kTimeUp + "\r")) << received;
  EXPECT_EQ(occurrences(received, kIdleMessage), 0);
}

// The first game of January, with a result another node kept beside the file on 31 December
// because it could not have the lock: that result counts for December, so its player is last
// month's leader, and the record is taken up.
TEST_F(MidnightProgram, AResultKeptOnTheLastDayCountsForItsMonth) {
  DoorDirectory dir("skamp-midnight-");
  dir.write("SKAMP.SCO", "\"Old\",7\r\n\"A\",5000,\"12-01-2026\"\r\n");
  dir.write("SKAMP.SCO.4242-0.PND", "\"Big\",9000,\"12-31-2026\"\r\n");
  // Past the logo, the title and the new month's notice, a game quit at its first move, no
  // scores, and the last Enter.
  const int keys = test_support::keysPipe("\r\r\r1\rQ\rN\r\r");
  ChildProcess door(dir.path().string(), "env", underFaketime("@2027-01-01 00:05:00", {"LOCAL"}),
                    [keys] { quietStdio(keys); });
  ::close(keys);
  ASSERT_TRUE(door.waitForExit(20000));
  EXPECT_TRUE(door.endedNormally());
  EXPECT_EQ(dir.read("SKAMP.SCO"), "\"Big\",9000\r\n\"SysOp\",0,\"01-01-2027\"\r\n");
  EXPECT_FALSE(dir.has("SKAMP.SCO.4242-0.PND"));
}

}  // namespace
