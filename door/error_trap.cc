// The error trap. A failure arrives as an error number and a location number; the trap appends
// the two-line record (title and number, then location, date and time) to DPERR.LOG in the
// door's directory, tells both screens, and ends the visit with the line released.
#include "door/error_trap.h"

#include "common/text.h"
#include "door/colour.h"
#include "door/output.h"
#include "platform/files.h"

namespace door {

namespace {

const char kErrorLog[] = "DPERR.LOG";

// The four failures the door names in words; the others are shown as a number only.
const char* errorMessage(int errorNumber) {
  switch (errorNumber) {
    case 53:
      return "File not found";
    case 57:
      return "Comm Port I/O Error";
    case 64:
      return "Bad file name specified";
    case 70:
      return "Permission denied";
    default:
      return nullptr;
  }
}

// " 53 ": the number between blanks, as the log writes it.
std::string logNumber(int value) {
  return " " + common::numberText(value) + " ";
}

void appendErrorRecord(DoorSession& s, int errorNumber, int location) {
  const std::string record = s.gameTitle + " ERROR" + logNumber(errorNumber) + "\r\n" + "at line" +
                             logNumber(location) + "on " + s.clock->dateText() + " at " +
                             s.clock->timeText() + "\r\n";
  platform::appendFile(platform::resolveDosPath(kErrorLog), record);
}

void tellBothScreens(DoorSession& s, int errorNumber, int location) {
  if (const char* message = errorMessage(errorNumber)) {
    s.outputLine = message;
    sendLine(s);
  }
  s.outputLine = "Please notify SYSOP: Pgm failure in " + s.gameTitle;
  sendLine(s);
  s.outputLine = "Error " + common::signedNumberText(errorNumber) + " in line " +
                 common::signedNumberText(location);
  sendLine(s);
  s.linesOnPage = 1;
  sendLine(s);
  print(s, "\xAE Closing Door and Returning to your BBS -- Please Wait \xAF", colourBrightWhite);
  sendLine(s);
}

}  // namespace

int errorNumberFor(platform::FailureKind kind) {
  using platform::FailureKind;
  switch (kind) {
    case FailureKind::FileNotFound:
      return 53;
    case FailureKind::PathNotFound:
      return 76;
    case FailureKind::BadFileName:
      return 64;
    case FailureKind::PermissionDenied:
      return 70;
    case FailureKind::DeviceIo:
      return 57;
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

void errorTrap(DoorSession& s, int errorNumber, int location) {
  s.errorTrapped = kTrue;
  try {
    // A log that cannot be written loses the record, not the messages.
    try {
      appendErrorRecord(s, errorNumber, location);
    } catch (const platform::PlatformError&) {
    }
    tellBothScreens(s, errorNumber, location);
    endProgram(s, ReleaseMode::RestoreRegister);
  } catch (const DoorEnd&) {
    throw;  // the exits inside sendLine (carrier, time limit, F10) have released the line
  } catch (...) {
    // A second failure while the trap runs: no second trap, just the line left with DTR up.
    try {
      releaseLine(s, ReleaseMode::KeepDtr);
    } catch (...) {
    }
    throw DoorEnd{};
  }
}

}  // namespace door
