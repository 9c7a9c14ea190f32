// The writer. `s.term.out` holds the routine in hand (its text, the sequence ahead of it, whether
// it stays on the line), `linesOnPage` counts line ends since the last pause and `nonStop` silences
// the pause.
#include "door/terminal/output.h"

#include <utility>

#include "common/text.h"
#include "door/foundation/door_failure.h"
#include "door/foundation/exits.h"
#include "door/terminal/input.h"
#include "door/terminal/status_bar.h"
#include "door/terminal/time_limit.h"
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
  return !s.localMode && s.line;
}

// The paging after a line end: the caller's screen length less two, or 21 lines locally. The
// answer to a pause ends its own line; on a three-line screen that line alone would reach the
// count again and nest pause inside pause for as long as the caller answers.
void pageIfFull(DoorSession& s) {
  if (s.term.out.inMorePrompt) return;
  if (!s.localMode) {
    if (s.term.out.linesOnPage == s.screenLength - 2) morePrompt(s);
  } else if (s.term.out.linesOnPage == 21) {
    morePrompt(s);
  }
}

}  // namespace

void writeLocal(DoorSession& s, std::string_view bytes) {
  s.console->screen.write(bytes);
}

void writeRemoteNow(DoorSession& s, std::string_view bytes) {
  if (!remoteLine(s) || bytes.empty()) return;
  atLocation(kLocationLineIo, [&] { s.line->write(std::string(bytes)); });
}

void writeRemote(DoorSession& s, std::string_view bytes) {
  if (!remoteLine(s)) return;
  waitForClearToSend(s);
  writeRemoteNow(s, bytes);
}

void echo(DoorSession& s, std::string_view local, std::string_view remote) {
  writeLocal(s, local);
  writeRemote(s, remote);
}

void serviceHotKeys(DoorSession& s) {
  // A board's stop signal with no line to show it as lost carrier (a local visit) ends here.
  if (!s.line && platform::hangupSignalled()) endProgram(s);
  s.console->keyboard.drain();
}

void waitForClearToSend(DoorSession& s) {
  if (s.localMode || s.errorTrapped || !s.line) return;
  for (int tries = 0; !s.line->clearToSend(); ++tries) {
    if (tries == kClearToSendTries)
      throw DoorFailure{kLineIoError, kLocationLineIo, "waiting for clear-to-send", ""};
    platform::waitForInput({}, kClearToSendPoll, *s.clock);
  }
}

void sendHeld(DoorSession& s) {
  OutputState& out = s.term.out;
  // A chat started here takes the text in hand and leaves the routine an empty line to end.
  serviceHotKeys(s);
  updateStatusBarMinutes(s);
  writeLocal(s, out.held);
  std::string bytes = out.sequence + out.held;
  if (out.stayOnLine) {
    out.stayOnLine = false;
  } else {
    ++out.linesOnPage;
    s.console->screen.newline();
    bytes += "\r\n";
  }
  if (!s.localMode) {
    // The routine's bytes leave in one write.
    writeRemote(s, bytes);
    out.sequence.clear();
    checkCarrier(s);
  }
  pageIfFull(s);
  checkTimeLimit(s);
  warnTimeLeft(s);
  out.held.clear();
  out.stayOnLine = false;
}

// The text is copied into the routine in hand whole, not assigned over it in place: GCC 12
// misreads the in-place copy of a short literal as an overlap (PR 105329).
void sendLine(DoorSession& s, std::string_view text) {
  s.term.out.held = std::string(text);
  s.term.out.stayOnLine = false;
  sendHeld(s);
}

void sendSequence(DoorSession& s, std::string sequence, bool stayOnLine) {
  s.term.out.sequence = std::move(sequence);
  if (stayOnLine)
    sendText(s, "");
  else
    sendLine(s);
}

void sendText(DoorSession& s, std::string_view text) {
  s.term.out.held = std::string(text);
  s.term.out.stayOnLine = true;
  sendHeld(s);
}

void print(DoorSession& s, std::string_view text, Colour colour) {
  OutputState& out = s.term.out;
  const ColourEntry& entry = colourEntry(colour);
  s.console->screen.setColour(entry.fg, entry.bg);
  out.sequence = colourSequence(s, colour);
  out.held = text;
  serviceHotKeys(s);
  writeLocal(s, out.held);
  checkCarrier(s);
  // The sequence and the text leave in one write.
  if (!s.localMode) writeRemote(s, out.sequence + out.held);
  out.held.clear();
  out.sequence.clear();
}

void print(DoorSession& s, std::initializer_list<Coloured> pieces) {
  for (const Coloured& piece : pieces) print(s, piece.text, piece.colour);
}

void printLine(DoorSession& s, std::string_view text, Colour colour) {
  print(s, text, colour);
  sendLine(s);
}

void morePrompt(DoorSession& s) {
  OutputState& out = s.term.out;
  if (out.nonStop) {
    out.linesOnPage = 0;
    return;
  }
  out.inMorePrompt = true;
  sendLine(s);
  // What counts is the answer's last key.
  std::string key;
  for (;;) {
    print(s, {{"More: (", Colour::BrightWhite},
              {"Enter", Colour::LightGreen},
              {") or (", Colour::BrightWhite},
              {"C", Colour::LightGreen},
              {")ontinue, or (", Colour::BrightWhite},
              {"N", Colour::LightGreen},
              {")onstop? ", Colour::BrightWhite}});
    const std::string answer = ask(s);
    key = answer.empty() ? "" : common::upperCase(answer.substr(answer.size() - 1));
    if (key == "C" || key == "N" || key.empty()) break;
  }
  if (key == "N") out.nonStop = true;
  // A pause that falls on the line end of another answer (a screen of three lines) has always
  // left its key as that answer.
  s.term.in.typed = key;
  out.linesOnPage = 0;
  out.inMorePrompt = false;
}

void newPage(DoorSession& s) {
  s.term.out.linesOnPage = 0;
}

void closingPage(DoorSession& s) {
  s.term.out.linesOnPage = 1;
}

void stopPaging(DoorSession& s) {
  s.term.out.nonStop = true;
  morePrompt(s);
}

void countViewerLine(DoorSession& s) {
  ++s.term.out.linesOnPage;
}

bool viewerPageFull(const DoorSession& s, int lines) {
  return s.term.out.linesOnPage > lines;
}

void viewerPause(DoorSession& s) {
  s.term.out.nonStop = false;
  morePrompt(s);
  newPage(s);
}

void pressEnter(DoorSession& s) {
  newPage(s);
  print(s, {{"Press [", Colour::BrightWhite},
            {"ENTER", Colour::LightGreen},
            {"] to continue...", Colour::BrightWhite}});
  ask(s);
}

void ringBell(DoorSession& s) {
  sendSequence(s, std::string(1, kBell), false);
}

void clearScreen(DoorSession& s) {
  sendLine(s, std::string(1, kFormFeed));
  statusBar(s);
}

}  // namespace door
