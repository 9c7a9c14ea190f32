// A door session in a test: a temporary door directory (the current directory while the
// harness lives), a manual clock, a headless console with a keyboard fed through a pipe, and a
// caller on the far end of a pseudo-terminal whose bytes are collected as they arrive.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "door/exits.h"
#include "door/failure.h"
#include "door/session.h"
#include "door/startup.h"
#include "door/visit.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "tests/support/pty.h"
#include "tests/support/temp_dir.h"

namespace door::testing {

// The caller: the master side of a pseudo-terminal.
class CallerEnd {
 public:
  CallerEnd();
  ~CallerEnd();
  const std::string& devicePath() const { return pty_.slavePath(); }
  // Bytes the caller types.
  void type(const std::string& bytes);
  // Everything the caller has received so far, once the line has gone quiet.
  std::string received();
  // Forgets what was received so far.
  void clearReceived();
  // Closes the master side: the caller hangs up.
  void hangUp();
  // Whether the door set the line so that closing it left DTR up for the board (HUPCL off),
  // the one trace of DTR a pseudo-terminal keeps.
  bool dtrKept() const;

 private:
  void readLoop();
  // Raw from the start, as the door will set it: a script typed before the door opens the line
  // must arrive byte for byte, not through line editing.
  test_support::Pty pty_{test_support::Pty::Slave::HeldRaw};
  std::mutex mutex_;
  std::string received_;
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::atomic<long> reads_{0};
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

class DoorHarness {
 public:
  // Starts at 10:00:00 on 03-14-1991 unless told otherwise.
  explicit DoorHarness(platform::WallTime start = {1991, 3, 14, 10, 0, 0, 0});
  ~DoorHarness();

  // The door directory (also the current directory).
  std::string dir() const { return dir_.path().string(); }
  void writeFile(const std::string& name, const std::string& bytes);
  std::string readFile(const std::string& name) const;
  bool fileExists(const std::string& name) const;

  // Writes SKAMP.CFG and DOOR.SYS for a caller on the pseudo-terminal (and, when missing,
  // SKAMP.SCO and SKAMP.TXT, from dist/).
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
  // The whole program, as SKAMP <argument> would run it; returns when it ends.
  void runProgram(const std::string& argument = "SKAMP.CFG");

  // Keys the sysop presses (raw bytes; F7 is "\x1b[18~", F8 "\x1b[19~", F10 "\x1b[21~").
  void pressKeys(const std::string& bytes);

  platform::ManualClock clock;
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
