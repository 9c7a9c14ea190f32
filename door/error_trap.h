// The door's one error handler: a record appended to DPERR.LOG, the messages on both screens,
// and the caller sent back to the board with DTR kept.
#pragma once

#include <string>
#include <utility>

#include "door/session.h"
#include "platform/failure.h"

namespace door {

// Location numbers of the steps that can fail.
enum Location {
  kLocationNone = 0,
  kLocationConfig = 100,        // reading SKAMP.CFG at start-up
  kLocationDropFile = 110,      // reading the drop file
  kLocationOpenLine = 120,      // opening the caller's line
  kLocationLineIo = 130,        // writing to or reading from the caller's line
  kLocationLoadScores = 200,    // reading SKAMP.SCO
  kLocationConfigLines = 210,   // second reading of SKAMP.CFG
  kLocationSaveScores = 220,    // rewriting SKAMP.SCO
  kLocationInstructions = 300,  // reading SKAMP.TXT
  kLocationColourBulletin = 400,
  kLocationPlainBulletin = 410,
};

// A failure of the program itself rather than of the machine.
constexpr int kInternalError = 51;

int errorNumberFor(platform::FailureKind kind);

// Runs f; a platform failure inside it becomes a DoorFailure at the given location.
template <class F>
decltype(auto) atLocation(int location, F&& f) {
  try {
    return std::forward<F>(f)();
  } catch (const platform::PlatformError& e) {
    throw DoorFailure{errorNumberFor(e.kind), location, e.doing, e.reason};
  }
}

// The line the operator reads on standard error or in the system log, for example
// "SKAMP: error 70 (Permission denied) opening SKAMP.SCO.LCK at location 200".
std::string operatorReport(const DoorFailure& failure);

// Never returns: ends the program (DoorEnd) with the line released, also when a step of its
// own fails.
[[noreturn]] void errorTrap(DoorSession& s, const DoorFailure& failure);
[[noreturn]] inline void errorTrap(DoorSession& s, int errorNumber, int location) {
  errorTrap(s, DoorFailure{errorNumber, location, "", ""});
}

}  // namespace door
