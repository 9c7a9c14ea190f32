// Drawing and reading for the set-up dialogue. Keys are waited for in poll(), with the screen
// shown on the terminal before every wait.
#include "setup/prompt.h"

#include "platform/wait.h"

namespace setup {

namespace {
constexpr int kRefusedLineGap = 2;  // "Redo from start" stands on the second row after the field
}

void clearScreen(SetupContext& ctx) {
  platform::Screen& screen = ctx.console.screen;
  screen.setColour(screen.foreground(), 0);
  screen.clearAll();
}

void printAt(SetupContext& ctx, int row, int col, int fg, const std::string& text) {
  platform::Screen& screen = ctx.console.screen;
  screen.moveCursor(row, col);
  screen.setColour(fg, 0);
  screen.write(text);
}

void printLine(SetupContext& ctx, int row, int col, int fg, const std::string& text) {
  printAt(ctx, row, col, fg, text);
  ctx.console.screen.newline();
}

void soundBell(SetupContext& ctx) {
  ctx.console.screen.write("\a");
}

std::string readKey(SetupContext& ctx) {
  platform::Keyboard& keyboard = ctx.console.keyboard;
  for (;;) {
    keyboard.drain();
    std::string key = keyboard.readKey();
    if (!key.empty()) {
      bool skip = ctx.lastKeyWasCr && key == "\n";
      ctx.lastKeyWasCr = key == "\r";
      if (!skip) return key;
      continue;
    }
    int fd = keyboard.waitFd();
    if (fd < 0) throw SetupStop("the keyboard input ended before the set-up was complete");
    ctx.console.present();
    platform::waitForInput({fd}, -1, ctx.clock);
  }
}

namespace {

// One typed line, echoed as it is typed; Enter ends it and moves to the next row.
std::string readLine(SetupContext& ctx) {
  platform::Screen& screen = ctx.console.screen;
  std::string line;
  for (;;) {
    std::string key = readKey(ctx);
    if (key.size() != 1) continue;  // function and cursor keys do nothing here
    unsigned char c = static_cast<unsigned char>(key[0]);
    if (c == '\r' || c == '\n') {
      screen.newline();
      return line;
    }
    if (c == 8 || c == 127) {
      if (line.empty()) continue;
      line.pop_back();
      if (screen.cursorCol() > 1) {
        screen.write("\x1d \x1d");
      } else {
        // The answer wrapped: the character to erase ends the row above.
        int row = screen.cursorRow() - 1;
        screen.moveCursor(row, platform::Screen::kCols);
        screen.write(" ");
        screen.moveCursor(row, platform::Screen::kCols);
      }
      continue;
    }
    if (c == '\t') {
      line += '\t';
      screen.write(" ");
      continue;
    }
    if (c < 32) continue;
    line += static_cast<char>(c);
    screen.write(key);
  }
}

}  // namespace

std::string readAnswer(SetupContext& ctx) {
  platform::Screen& screen = ctx.console.screen;
  for (;;) {
    std::optional<std::string> answer = answerFromLine(readLine(ctx));
    if (answer) return *answer;
    for (int i = 1; i < kRefusedLineGap; ++i) screen.newline();
    screen.write("Redo from start");
    screen.newline();
  }
}

std::string askAt(SetupContext& ctx, int row, int col, int fg) {
  platform::Screen& screen = ctx.console.screen;
  screen.moveCursor(row, col);
  screen.setColour(fg, 0);
  return readAnswer(ctx);
}

void waitAnyKey(SetupContext& ctx) {
  printAt(ctx, 22, 1, 15, "Press ");
  printAt(ctx, 22, 7, 10, "any key ");
  printAt(ctx, 22, 15, 15, "to continue");
  printLine(ctx, 22, 26, 9, "...");
  readKey(ctx);
}

}  // namespace setup
