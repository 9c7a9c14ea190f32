// How the door leaves early. DoorEnd ends the visit after the line has been released (the
// exits throw it; only the program's top and tests catch it). DoorFailure is a run-time
// failure with the error number and location the error log records; the top hands it to the
// error trap.
#pragma once

#include <string>
#include <utility>

#include "platform/failure.h"

namespace door {

// Thrown after releaseLine to end the program.
struct DoorEnd {};

// A run-time failure: the error number (53 file not found, 57 line I/O error, 62 input past
// end of file, 64 bad file name, 70 permission denied, 72 a file's I/O error, ...) and the
// step that failed.
struct DoorFailure {
  int errorNumber = 0;
  int location = 0;
  // For the operator: what was being done ("opening SKAMP.SCO.LCK") and the system's reason.
  std::string doing;
  std::string reason;
};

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

// The error number the log records for a failure of the machine.
constexpr int errorNumberFor(platform::FailureKind kind) {
  using platform::FailureKind;
  switch (kind) {
    // A wrong directory is a wrong path, which the sysop is told as a file not found.
    case FailureKind::FileNotFound:
    case FailureKind::PathNotFound:
      return 53;
    case FailureKind::BadFileName:
      return 64;
    case FailureKind::PermissionDenied:
      return 70;
    case FailureKind::DeviceIo:
      return 57;
    case FailureKind::FileIo:
      return 72;
    case FailureKind::DeviceUnavailable:
      return 68;
    case FailureKind::BadMode:
      return 54;
    case FailureKind::InputPastEnd:
      return 62;
    case FailureKind::DiskFull:
      return 61;
    case FailureKind::Other:
      break;
  }
  return 5;
}

// Runs f; a platform failure inside it becomes a DoorFailure at the given location.
template <class F>
decltype(auto) atLocation(int location, F&& f) {
  try {
    return std::forward<F>(f)();
  } catch (const platform::PlatformError& e) {
    throw DoorFailure{errorNumberFor(e.kind), location, e.doing, e.reason};
  }
}

}  // namespace door
