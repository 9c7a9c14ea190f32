// The output line. `outputLine` holds the text to write next, `noNewline` says whether the
// next sendLine stays on the line, `pendingSequence` is ANSI text the caller gets ahead of it;
// `linesOnPage` counts line ends since the last pause and `nonStop` silences the pause.
#include "door/output.h"

#include "common/text.h"
#include "door/colour.h"
#include "door/error_trap.h"
#include "door/hot_keys.h"
#include "door/input.h"
#include "door/time_limit.h"
#include "platform/hangup_signal.h"
#include "platform/wait.h"

namespace door {

namespace {

// Clear-to-send is looked at every 20 ms; a modem that holds it low for a minute is treated as
// a failing line (error 57) rather than stalling the door forever.
constexpr double kClearToSendPoll = 0.02;
constexpr int kClearToSendTries = 3000;
constexpr int kLineIoError = 57;

bool remoteLine(const DoorSession& s) {
  return s.localMode != 1 && s.line;
}

}  // namespace

void writeLocal(DoorSession& s, const std::string& bytes) {
  s.console->screen.write(bytes);
}

void writeRemote(DoorSession& s, const std::string& bytes) {
  if (!remoteLine(s) || bytes.empty()) return;
  atLocation(kLocationLineIo, [&] { s.line->write(bytes); });
}

void serviceHotKeys(DoorSession& s) {
  // A board's stop signal with no line to show it as lost carrier (a local visit) ends here.
  if (!s.line && platform::hangupSignalled()) endProgram(s);
  s.console->keyboard.drain();
}

void waitForClearToSend(DoorSession& s) {
  if (s.localMode == 1 || s.errorTrapped || !s.line) return;
  for (int tries = 0; !s.line->clearToSend(); ++tries) {
    if (tries == kClearToSendTries)
      throw DoorFailure{kLineIoError, kLocationLineIo, "waiting for clear-to-send", ""};
    platform::waitForInput({}, kClearToSendPoll, *s.clock);
  }
}

void sendLine(DoorSession& s) {
  serviceHotKeys(s);
  updateStatusLine(s);
  if (s.noNewline == 1) {
    s.noNewline = 0;
    writeLocal(s, s.outputLine);
    if (s.localMode != 1) {
      // One write for the routine's bytes, after clear-to-send.
      waitForClearToSend(s);
      writeRemote(s, s.pendingSequence + s.outputLine);
      s.pendingSequence.clear();
      checkCarrier(s);
    }
  } else {
    ++s.linesOnPage;
    writeLocal(s, s.outputLine);
    s.console->screen.newline();
    if (s.localMode != 1) {
      waitForClearToSend(s);
      writeRemote(s, s.pendingSequence + s.outputLine + kCarriageReturn + kLineFeed);
      s.pendingSequence.clear();
      checkCarrier(s);
    }
  }
  // The answer to a pause ends its own line; on a three-line screen that line alone would reach
  // the count again and nest pause inside pause for as long as the caller answers.
  if (!s.inMorePrompt) {
    if (s.localMode != 1) {
      if (s.linesOnPage == common::leadingNumber(s.dropLines[21]) - 2) morePrompt(s);
    } else if (s.linesOnPage == 21) {
      morePrompt(s);
    }
  }
  checkTimeLimit(s);
  warnTimeLeft(s);
  s.outputLine.clear();
  s.noNewline = 0;
}

void morePrompt(DoorSession& s) {
  if (s.nonStop == 1) {
    s.linesOnPage = 0;
    return;
  }
  s.inMorePrompt = true;
  s.outputLine.clear();
  sendLine(s);
  for (;;) {
    print(s, "More: (", colourBrightWhite);
    print(s, "Enter", colourLightGreen);
    print(s, ") or (", colourBrightWhite);
    print(s, "C", colourLightGreen);
    print(s, ")ontinue, or (", colourBrightWhite);
    print(s, "N", colourLightGreen);
    print(s, ")onstop? ", colourBrightWhite);
    readLine(s);
    s.inputLine =
        s.inputLine.empty() ? "" : common::upperCase(s.inputLine.substr(s.inputLine.size() - 1));
    if (s.inputLine == "C" || s.inputLine == "N" || s.inputLine.empty()) break;
  }
  if (s.inputLine == "N") s.nonStop = 1;
  s.linesOnPage = 0;
  s.inMorePrompt = false;
}

void pressEnter(DoorSession& s) {
  s.linesOnPage = 0;
  print(s, "Press [", colourBrightWhite);
  print(s, "ENTER", colourLightGreen);
  print(s, "] to continue...", colourBrightWhite);
  readLine(s);
}

void ringBell(DoorSession& s) {
  s.pendingSequence = std::string(1, kBell);
  s.outputLine.clear();
  sendLine(s);
}

void clearScreen(DoorSession& s) {
  s.outputLine = std::string(1, kFormFeed);
  sendLine(s);
  statusBar(s);
}

}  // namespace door
