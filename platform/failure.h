// Failures the machine reports to the programs. The door turns each kind into its own error
// number; the set-up program reports the message and stops.
#pragma once

#include <stdexcept>
#include <string>

namespace platform {

enum class FailureKind {
  FileNotFound,       // a file or device that does not exist
  PathNotFound,       // a directory on the way does not exist
  BadFileName,        // an empty or unusable name
  PermissionDenied,   // access refused, or a lock that could not be had in time
  DeviceIo,           // a read or write on the caller's line failed
  FileIo,             // a read or write of a file failed (the disk's I/O error)
  DeviceUnavailable,  // a port name the machine has no device for
  BadMode,            // an open text the line cannot be opened with (speed, parity, bits)
  InputPastEnd,       // reading beyond the end of a file
  DiskFull,
  Other,
};

// What failed, as the sysop is told: what was being done ("opening SKAMP.SCO.LCK") and the
// system's own reason ("Permission denied"), which may be empty.
struct PlatformError : std::runtime_error {
  PlatformError(FailureKind kind, const std::string& doing, const std::string& reason)
      : std::runtime_error(reason.empty() ? doing : doing + ": " + reason),
        kind(kind),
        doing(doing),
        reason(reason) {}
  PlatformError(FailureKind kind, const std::string& what) : PlatformError(kind, what, "") {}
  FailureKind kind;
  std::string doing;
  std::string reason;
};

// Maps errno after a failed file or device call onto a failure kind.
FailureKind failureKindFromErrno(int err);

}  // namespace platform
