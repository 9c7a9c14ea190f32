// Line input: the answer is typed into `term.in.typed`, keys typed ahead wait in
// `term.in.typeAhead`, and `term.in.deadline` is the second of the day at which an unfinished
// answer times out.
#include "door/terminal/input.h"

#include <cmath>

#include "common/text.h"
#include "common/whole_number.h"
#include "door/foundation/exits.h"
#include "door/terminal/colour.h"
#include "door/terminal/output.h"
#include "door/terminal/time_limit.h"
#include "platform/wait.h"

namespace door {

namespace {

const std::string kTimeOutMinutes = "5";

// Sleeps until a key or a byte from the caller arrives, or the deadline passes.
void waitForKey(DoorSession& s) {
  s.console->present();
  const double timeout =
      std::max(0.0, static_cast<double>(s.term.in.deadline + 1) - secondsSinceMidnight(s));
  const int lineFd = (!s.localMode && s.line) ? s.line->waitFd() : -1;
  platform::waitForInput({s.console->keyboard.waitFd(), lineFd}, timeout, *s.clock);
}

// The next key: type-ahead first, then the local keyboard, then one byte from the caller.
std::string takeKey(DoorSession& s) {
  if (!s.term.in.typeAhead.empty()) {
    std::string key = s.term.in.typeAhead.substr(0, 1);
    s.term.in.typeAhead.erase(0, 1);
    return key;
  }
  checkCarrier(s);
  serviceHotKeys(s);
  std::string key = s.console->keyboard.readKey();
  if (key.empty() && !s.localMode && s.line) {
    if (const auto byte = s.line->readByte()) key = std::string(1, static_cast<char>(*byte));
  }
  return key;
}

}  // namespace

std::string ask(DoorSession& s, std::string_view prompt) {
  sendText(s, prompt);
  s.term.in.typed.clear();
  newPage(s);
  s.term.in.deadline = secondsOfDay(s) + std::stol(kTimeOutMinutes) * 60;
  for (;;) {
    if (secondsOfDay(s) > s.term.in.deadline) {
      // In place of the routine in hand: after a key it stays on the line, and so does this.
      s.term.out.held = "No input in " + kTimeOutMinutes + " minutes!  Returning to BBS.";
      sendHeld(s);
      endProgram(s);
    }
    const bool fromTypeAhead = !s.term.in.typeAhead.empty();
    const std::string key = takeKey(s);
    if (key.empty()) {
      if (!fromTypeAhead) waitForKey(s);
      continue;
    }
    if (key[0] == kCarriageReturn) {
      sendLine(s);
      break;
    }
    // Delete is what the Backspace key sends on most terminals of today.
    if (key[0] == kBackspace || key[0] == kDelete || key[0] == kBell) {
      if (!s.term.in.typed.empty()) {
        s.term.in.typed.pop_back();
        echo(s, kLocalErase, kRemoteErase);
      }
      continue;
    }
    // Control characters and two-character keys (arrows, function keys) are ignored.
    if (static_cast<unsigned char>(key[0]) < ' ') continue;
    echo(s, key);
    if (s.term.in.typed.size() > 254) continue;
    s.term.in.typed += key;
    // The key is the routine in hand: a chat started now writes it again when it ends.
    s.term.out.held = key;
    s.term.out.stayOnLine = true;
    checkCarrier(s);
  }
  const auto p = s.term.in.typed.find(';');
  if (p != std::string::npos) {
    s.term.in.typeAhead += s.term.in.typed.substr(p + 1);
    s.term.in.typed.erase(p);
    for (char& c : s.term.in.typeAhead)
      if (c == ';') c = kCarriageReturn;
    s.term.in.typeAhead += kCarriageReturn;
  }
  s.term.out.held.clear();
  s.term.out.stayOnLine = false;
  s.term.out.sequence.clear();
  return s.term.in.typed;
}

bool askYesNo(DoorSession& s, const std::function<void()>& question,
              const std::function<void()>& afterWrongAnswer) {
  for (;;) {
    question();
    const std::string answer = common::upperCase(ask(s));
    if (answer == "Y" || answer == "N") return answer == "Y";
    ringBell(s);
    if (afterWrongAnswer) afterWrongAnswer();
  }
}

void checkCarrier(DoorSession& s) {
  if (s.localMode || !s.line) return;
  if (s.line->carrier()) return;
  platform::Screen& screen = s.console->screen;
  screen.setWindow(1, 25);
  screen.clearWindow();
  for (int i = 0; i < 4; ++i) screen.newline();
  setLocalColour(screen, Colour::LightRed);
  const std::string message = "Carrier Dropped - Returning to " + s.config.bbsName;
  int column = static_cast<int>(common::floorOf((51.0 - s.config.bbsName.size()) / 2));
  if (column < 1) column = 1;
  screen.moveCursor(screen.cursorRow(), column);
  screen.write(message);
  screen.newline();
  endProgram(s);
}

}  // namespace door
