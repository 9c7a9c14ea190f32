// The error trap. A failure arrives as an error number and a location number; the trap appends
// the two-line record (title and number, then location, date and time) to DPERR.LOG in the
// door's directory, tells both screens, and ends the visit with the line released.
#include "door/program/error_trap.h"

#include <unistd.h>

#include "common/text.h"
#include "door/foundation/exits.h"
#include "door/foundation/operator_notice.h"
#include "door/terminal/colour.h"
#include "door/terminal/output.h"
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

// What each error number means, for the operator's report when the system gave no reason.
const char* errorWords(int errorNumber) {
  switch (errorNumber) {
    case 5:
      return "Illegal function call";
    case kInternalError:
      return "Internal error";
    case 54:
      return "Bad file mode";
    case 61:
      return "Disk full";
    case 62:
      return "Input past end of file";
    case 68:
      return "Device unavailable";
    case 72:
      return "Disk-media error";
    default:
      return errorMessage(errorNumber);
  }
}

void appendErrorRecord(DoorSession& s, int errorNumber, int location) {
  const std::string record = s.gameTitle + " ERROR" + logNumber(errorNumber) + "\r\n" + "at line" +
                             logNumber(location) + "on " + s.clock->dateText() + " at " +
                             s.clock->timeText() + "\r\n";
  platform::appendFile(platform::resolveDosPath(kErrorLog, s.doorDirectory), record);
}

void tellBothScreens(DoorSession& s, int errorNumber, int location) {
  if (const char* message = errorMessage(errorNumber)) {
    sendLine(s, message);
  }
  sendLine(s, "Please notify SYSOP: Pgm failure in " + s.gameTitle);
  sendLine(s, "Error " + common::signedNumberText(errorNumber) + " in line " +
                  common::signedNumberText(location));
  closingPage(s);
  sendLine(s);
  print(s, "\xAE Closing Door and Returning to your BBS -- Please Wait \xAF", Colour::BrightWhite);
  sendLine(s);
}

}  // namespace

std::string operatorReport(const DoorFailure& failure) {
  std::string report = "SKAMP: error " + std::to_string(failure.errorNumber);
  const char* words = errorWords(failure.errorNumber);
  const std::string reason = !failure.reason.empty() ? failure.reason : words ? words : "";
  if (!reason.empty()) report += " (" + reason + ")";
  if (!failure.doing.empty()) report += " " + failure.doing;
  return report + " at location " + std::to_string(failure.location);
}

void errorTrap(DoorSession& s, const DoorFailure& failure) {
  const int errorNumber = failure.errorNumber;
  const int location = failure.location;
  s.errorTrapped = true;
  try {
    // A log that cannot be written loses the record, not the messages: the system log has it.
    bool logged = true;
    std::string logFailure;
    try {
      appendErrorRecord(s, errorNumber, location);
    } catch (const platform::PlatformError& e) {
      logged = false;
      logFailure = e.what();
    }
    try {
      // Standard error may be the caller's line or the painted console: the caller never sees
      // the report. Without DPERR.LOG (a full or read-only disk) the system log keeps it.
      const std::string report = operatorReport(failure);
      tellOnStandardError(s, report);
      if (!logged && s.diagnostics) {
        s.diagnostics->toSystemLog(report);
        s.diagnostics->toSystemLog("SKAMP: " + std::string(kErrorLog) +
                                   " not written: " + logFailure);
      }
    } catch (...) {
    }
    tellBothScreens(s, errorNumber, location);
    endProgram(s);
  } catch (const DoorEnd&) {
    throw;  // the exits inside sendLine (carrier, time limit, F10) have released the line
  } catch (...) {
    // A second failure while the trap runs: no second trap, just the line left with DTR up.
    try {
      releaseLine(s);
    } catch (...) {
    }
    throw DoorEnd{};
  }
}

}  // namespace door
