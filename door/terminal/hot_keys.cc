// The sysop's side of a visit: the hot keys (F7 chat, F10 send the caller back, F8 arriving as
// ESC to end a chat), and the chat itself with its current word (the text since the last blank,
// kept for the word wrap).
#include "door/terminal/hot_keys.h"

#include <optional>
#include <string>

#include "door/foundation/door_failure.h"
#include "door/foundation/exits.h"
#include "door/terminal/colour.h"
#include "door/terminal/input.h"
#include "door/terminal/output.h"
#include "door/terminal/time_limit.h"
#include "platform/keyboard.h"
#include "platform/wait.h"

namespace door {

namespace {

constexpr int kWrapColumn = 72;
constexpr std::size_t kLongWord = 12;
// Nothing in a chat has a deadline; the wait still wakes now and then, which costs nothing and
// lets a test's clock run on over an idle chat.
constexpr double kChatWakeSeconds = 60;

// Nothing from either side yet: sleep until the sysop or the caller sends something.
void waitForChatInput(DoorSession& s) {
  s.console->present();
  const int lineFd = s.line ? s.line->waitFd() : -1;
  platform::waitForInput({s.console->keyboard.waitFd(), lineFd}, kChatWakeSeconds, *s.clock);
}

int callerByte(DoorSession& s) {
  return atLocation(kLocationLineIo, [&] {
    if (!s.line) return -1;
    const auto byte = s.line->readByte();
    return byte ? *byte : -1;
  });
}

// A key of the chat and whose it is: the caller's bytes come first, then (once carrier is
// checked) the sysop's keys. Nothing when neither has one waiting.
struct ChatKey {
  std::string text;
  bool fromSysop = false;
};

std::optional<ChatKey> nextChatKey(DoorSession& s) {
  if (const int byte = callerByte(s); byte >= 0)
    return ChatKey{std::string(1, static_cast<char>(byte)), false};
  checkCarrier(s);
  std::string key = s.console->keyboard.readKey();
  if (key.empty()) return std::nullopt;
  return ChatKey{std::move(key), true};
}

void eraseLastCharacter(DoorSession& s, std::string& word) {
  echo(s, kLocalErase, kRemoteErase);
  if (!word.empty()) word.pop_back();
}

// Shows a character (or a two-character key) on both screens in the colour already selected.
void echoChat(DoorSession& s, const std::string& text, std::string& word) {
  echo(s, text);
  if (text[0] == kCarriageReturn) {
    writeRemote(s, std::string(1, kLineFeed));
    word.clear();
  }
}

// Past column 72 a short word moves to the next line on both screens; a long one stays and the
// line simply breaks.
void wrapWord(DoorSession& s, std::string& word) {
  platform::Screen& screen = s.console->screen;
  if (screen.cursorCol() <= kWrapColumn) return;
  if (word.size() < kLongWord) {
    for (std::size_t i = 0; i < word.size(); ++i) echo(s, kLocalErase, kRemoteErase);
    screen.newline();
    echo(s, word, "\r\n" + word);
  } else {
    screen.newline();
    writeRemote(s, "\r\n");
  }
  word.clear();
}

void addToWord(std::string& word, const std::string& text) {
  word += text;
  if (text == " ") word.clear();
}

}  // namespace

void armHotKeys(DoorSession& s) {
  platform::Keyboard& keyboard = s.console->keyboard;
  keyboard.trap(platform::keys::F7, true);
  if (s.localMode) keyboard.trap(platform::keys::F7, false);
  keyboard.trap(platform::keys::F10, true);
  keyboard.setTrapHandler(platform::keys::F10, [&s] { returnToBbs(s); });
  keyboard.setTrapHandler(platform::keys::F7, [&s] { sysopChat(s); });
  keyboard.assign(platform::keys::F8, std::string(1, kEscape));
}

void sysopChat(DoorSession& s) {
  platform::Screen& screen = s.console->screen;
  const long timeLeft = s.sessionEnd - secondsOfDay(s);
  // The chat takes over the routine in hand: its sequence goes out ahead of the chat's first
  // line, its text after the chat.
  const std::string keptOutput = s.term.out.held;
  std::string word;
  s.term.out.held.clear();
  s.term.out.stayOnLine = false;

  sendLine(s);
  sendLine(s);
  print(s, "Sysop CHAT active...", Colour::LightGreen);
  sendLine(s);
  setLocalColour(screen, Colour::BrightWhite);
  screen.write("Sysop, press F8 to exit.");
  screen.newline();
  sendLine(s);
  setLocalColour(screen, Colour::Yellow);
  screen.moveCursor(screen.cursorRow(), 1);
  checkCarrier(s);

  for (;;) {
    serviceHotKeys(s);
    const std::optional<ChatKey> key = nextChatKey(s);
    if (!key) {
      waitForChatInput(s);
      continue;
    }
    const char first = key->text[0];
    // F8 gives the sysop's keyboard an escape; the caller's is a character like any other.
    if (key->fromSysop && first == kEscape) break;
    if (first == kBackspace || first == kDelete) {
      eraseLastCharacter(s, word);
      continue;
    }
    addToWord(word, key->text);
    // Each side types in a colour of its own.
    setColour(s, key->fromSysop ? Colour::LightBlue : Colour::LightRed);
    echoChat(s, key->text, word);
    wrapWord(s, word);
  }

  word.clear();
  s.sessionEnd = secondsOfDay(s) + timeLeft;
  s.term.in.deadline = secondsOfDay(s) + 240;
  sendLine(s);
  s.term.in.typed.clear();
  print(s, "Sysop CHAT Deactivated.  Press <ENTER> to continue...", Colour::LightGreen);
  sendLine(s);
  sendLine(s);
  sendLine(s, keptOutput);
}

void returnToBbs(DoorSession& s) {
  // The routine in hand is finished first.
  sendHeld(s);
  sendLine(s);
  print(s, "Sysop has requested that you return to ", Colour::LightRed);
  print(s, s.config.bbsName, Colour::Yellow);
  sendLine(s);
  sendLine(s);
  closingPage(s);
  sendLine(s);
  print(s, "\xAE Closing Door and Returning you to your BBS -- Please Wait \xAF",
        Colour::BrightWhite);
  sendLine(s);
  endProgram(s);
}

}  // namespace door
