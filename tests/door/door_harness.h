// A door session in a test: a temporary door directory (the current directory while the
// harness lives), a manual clock, a headless console with a keyboard fed through a pipe, and a
// caller on the fake line, or on the far end of a pseudo-terminal for the few tests that look at
// what only a terminal keeps.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "door/foundation/door_failure.h"
#include "door/foundation/exits.h"
#include "door/foundation/session.h"
#include "door/program/startup.h"
#include "door/program/visit.h"
#include "platform/caller_line.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "tests/support/fake_line.h"
#include "tests/support/temp_dir.h"

namespace door::testing {

// Where the caller sits.
enum class CallerKind {
  // The in-memory line (tests/support/fake_line.h): what the door writes is there the moment
  // the write returns, and what the caller types waits for the door, even before it opens.
  Fake,
  // The master side of a pseudo-terminal the door opens by name, as a board's modem line: for
  // what the terminal itself keeps (its settings).
  Pty,
};

// The caller.
class CallerEnd {
 public:
  explicit CallerEnd(CallerKind kind);
  ~CallerEnd();
  CallerEnd(const CallerEnd&) = delete;
  CallerEnd& operator=(const CallerEnd&) = delete;

  // The device the drop file names: the pseudo-terminal's slave, or for the fake a path no
  // device can have, so that nothing real is ever opened by it.
  const std::string& devicePath() const;
  // Bytes the caller types.
  void type(const std::string& bytes);
  // Everything the caller has received so far (on a pseudo-terminal, once the line has gone
  // quiet).
  std::string received();
  // Forgets what was received so far.
  void clearReceived();
  // Waits (up to 20 s) until part has been received `times` times in all, for a test whose
  // door runs in another thread; false if it never was.
  bool awaitReceived(const std::string& part, int times = 1);
  // The caller hangs up: carrier drops at once.
  void hangUp();
  // Whether the door left DTR up for the board: on the fake, it raised DTR before letting go
  // of the line; on a pseudo-terminal, it set the line so that closing it leaves DTR up (HUPCL
  // off), the one trace of DTR a pseudo-terminal keeps.
  bool dtrKept() const;
  // The fake caller, for what only it can do (hold clear-to-send down, stop reading, fail).
  // Throws std::logic_error on a pseudo-terminal.
  test_support::FakeCaller& fake();
  // The door's end of the fake line, for start-up's openLine: given for the device this caller
  // named, refused as unavailable for any other port.
  std::unique_ptr<platform::CallerLine> open(const std::string& openText);

 private:
  class PtyReader;
  std::unique_ptr<test_support::FakeCaller> fake_;
  std::unique_ptr<PtyReader> pty_;
};

struct VisitOptions {
  bool colour = true;        // DOOR.SYS line 20 "GR", else "NG"
  int minutes = 60;          // line 19
  std::string screenLength;  // line 21 ("" for none)
  std::string callerName = "Ann Caller";
  std::string bbsType = "2";  // SKAMP.CFG line 1
  std::string bbsName = "The Quarry";
  bool withBulletins = false;         // SKAMP.CFG lines 7 and 8 name BULL.SCR / BULL.BBS here
  std::string lockedSpeed = "NO";     // SKAMP.CFG line 6
  std::string connectSpeed = "2400";  // DOOR.SYS line 2
  std::string dataBits = "8";         // DOOR.SYS line 3
};

// A caller without ANSI colour, with the given minutes.
inline VisitOptions plainCaller(int minutes = 60) {
  VisitOptions o;
  o.colour = false;
  o.minutes = minutes;
  return o;
}

// The harness's manual clock, which another thread may watch: every wait of the door that
// nothing ended moves it on, so a test that types or presses keys while the door runs can wait
// until the door is waiting instead of sleeping.
class HarnessClock : public platform::ManualClock {
 public:
  using ManualClock::ManualClock;
  void advance(double seconds) override;
  // Waits (up to 20 s) until the clock has been moved on `times` times in all; false if not.
  bool awaitAdvances(int times);

 private:
  std::mutex mutex_;
  std::condition_variable advanced_;
  int advances_ = 0;
};

// 10:00:00 on 03-14-1991, when a harness starts unless told otherwise.
inline constexpr platform::WallTime kHarnessStart{1991, 3, 14, 10, 0, 0, 0};

class DoorHarness {
 public:
  explicit DoorHarness(platform::WallTime start = kHarnessStart,
                       CallerKind callerKind = CallerKind::Fake);
  explicit DoorHarness(CallerKind callerKind) : DoorHarness(kHarnessStart, callerKind) {}
  ~DoorHarness();

  // The door directory (also the current directory).
  std::string dir() const { return dir_.path().string(); }
  void writeFile(const std::string& name, const std::string& bytes);
  std::string readFile(const std::string& name) const;
  bool fileExists(const std::string& name) const;

  // Writes SKAMP.CFG and DOOR.SYS for the caller (and, when missing, SKAMP.SCO and SKAMP.TXT,
  // from dist/).
  void writeVisitFiles(const VisitOptions& options = {});
  // writeVisitFiles, then start-up's own steps with "SKAMP.CFG".
  void startCaller(const VisitOptions& options = {});
  // start-up with "LOCAL".
  void startLocal();
  // Runs f and reports whether it ended the program: by an exit (DoorEnd), or by the ordinary
  // goodbye. A DoorFailure escapes.
  template <class F>
  bool endsProgram(F&& f) {
    try {
      f();
    } catch (const DoorEnd&) {
      return true;
    }
    return s.visitClosed;
  }
  // The score table loaded as the visit loads it, into s.scores.
  void loadScores();
  // After loadScores: the account as settleAccount leaves it (a returning player's balance, or
  // a new entry after the notice), then the menu left at once.
  void settleAndLeaveMenu();
  // The whole program, as SKAMP <argument> would run it; returns when it ends.
  void runProgram(const std::string& argument = "SKAMP.CFG");

  // Keys the sysop presses (raw bytes; F7 is "\x1b[18~", F8 "\x1b[19~", F10 "\x1b[21~").
  void pressKeys(const std::string& bytes);

  HarnessClock clock;
  std::unique_ptr<platform::Console> console;
  CallerEnd caller;
  DoorSession s;

 private:
  test_support::TempDir dir_{"skamp-door-"};
  std::string oldDir_;
  int keyWrite_ = -1;
  int keyRead_ = -1;
};

// Row r of the local screen as text.
std::string screenRow(const DoorSession& s, int row);

}  // namespace door::testing
