// The set-up program's hold on the local console: the screen it draws on, the keyboard it
// reads answers from, and the few primitives every step uses (text at a place in a colour, an
// answer in a field, the bell, "Press any key to continue...").
#pragma once

#include <stdexcept>
#include <string>

#include "platform/clock.h"
#include "platform/console.h"
#include "setup/answers.h"

namespace setup {

// Ends the program before the dialogue is through: the keyboard ran out, or a file could not
// be written. main reports the message.
struct SetupStop : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct SetupContext {
  platform::Console& console;
  platform::Clock& clock;
  std::string directory = ".";  // where SKAMP.CFG and the batch file are written
  SetupAnswers answers;
  bool lastKeyWasCr = false;  // a line feed right after a carriage return is the same Enter
};

void clearScreen(SetupContext& ctx);
// Writes text at (row, column) in a colour on black; the cursor stays behind the text.
void printAt(SetupContext& ctx, int row, int col, int fg, const std::string& text);
// The same, then the cursor goes to the start of the next row.
void printLine(SetupContext& ctx, int row, int col, int fg, const std::string& text);
void soundBell(SetupContext& ctx);

// Waits for one key and returns it. Throws SetupStop at the end of input.
std::string readKey(SetupContext& ctx);
// Reads a line at the cursor, echoing in the current colour, until Enter, and applies the
// answer rule; a refused line shows "Redo from start" and is read again below it.
std::string readAnswer(SetupContext& ctx);
// An input field: the cursor at (row, column), the colour set, and readAnswer.
std::string askAt(SetupContext& ctx, int row, int col, int fg);
// "Press any key to continue..." on row 22, then waits for a key and discards it.
void waitAnyKey(SetupContext& ctx);

}  // namespace setup
