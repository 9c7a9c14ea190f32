// The completion and closing screens of the set-up program.
#include "setup/closing_screens.h"

namespace setup {

namespace {

// Foreground colour numbers for printLine and printAt. kBlinkingBrightWhite and kBlue are used
// only for the final prompt, which is written straight to the screen as blinking white on blue.
constexpr int kCyan = 3, kLightBlue = 9, kLightGreen = 10, kBrightWhite = 15;
constexpr int kBlinkingBrightWhite = 31, kBlue = 1;

// Each value becomes one raw byte of the string. Values above 127 are kept as they are, so the
// screen's character set decides how they look.
std::string blocks(std::initializer_list<unsigned char> bytes) {
  return std::string(bytes.begin(), bytes.end());
}
// The gaps between the two sides of each goblet row.
std::string blanks(int n) {
  return std::string(n, ' ');
}

}  // namespace

void showCompletion(SetupContext& ctx) {
  // batchName is taken once, so all three lines that mention the batch file name the same file.
  std::string name = batchName(ctx.answers);
  clearScreen(ctx);
  printLine(ctx, 6, 5, kLightGreen,
            "Set up of SKAMP.CFG and " + name + ".BAT files is complete.  You must");
  printLine(ctx, 7, 5, kLightGreen,
            "now move the file " + name + ".BAT to the same directory as Wildcat and");
  printLine(ctx, 8, 5, kLightGreen,
            "move the file SKAMP.CFG into the same directory as SKAMP.EXE.");
  printLine(ctx, 10, 5, kBrightWhite,
            "Please note that if you are using a BBS OTHER THAN Wildcat, you may have");
  printLine(ctx, 11, 5, kBrightWhite,
            "to make some minor, cosmetic changes to " + name + ".BAT, in order for");
  printLine(ctx, 12, 5, kBrightWhite, "it to work properly with your BBS.");
  waitAnyKey(ctx);
}

void showClosing(SetupContext& ctx) {
  clearScreen(ctx);
  // Every goblet row is centred on column 40. Row 5 starts at 33 and is 15 wide (33 to 47), row 7
  // starts at 34 and is 13 wide, and each later row starts one column further in and loses two.
  const std::string rim = blocks({219}) + blanks(13) + blocks({219});
  printLine(ctx, 5, 33, kLightBlue, rim);
  printLine(ctx, 6, 33, kLightBlue, rim);
  printLine(ctx, 7, 34, kLightBlue, blocks({219}) + blanks(11) + blocks({219}));
  printLine(ctx, 8, 35, kLightBlue, blocks({219}) + blanks(9) + blocks({219}));
  printLine(ctx, 9, 36, kLightBlue, blocks({219}) + blanks(7) + blocks({219}));
  printLine(ctx, 10, 37, kLightBlue, blocks({219, 220, 220, ' ', 220, 220, 219}));
  for (int row : {11, 12, 13}) printLine(ctx, row, 39, kLightBlue, blocks({219, ' ', 219}));
  printLine(ctx, 14, 37, kLightBlue, blocks({220, 223}) + blanks(3) + blocks({223, 220}));
  printLine(ctx, 15, 35, kLightBlue, blocks({220, 223}) + blanks(7) + blocks({223, 220}));
  printLine(ctx, 16, 34, kLightBlue, std::string(13, static_cast<char>(223)));

  printLine(ctx, 3, 13, kBrightWhite, "Thank you for choosing a Vellmar Systems door product!");
  printLine(ctx, 18, 5, kBrightWhite, "Once you've compared us to the competition...");
  // printAt leaves the cursor behind the text, and the columns are chosen to fit it. The 19
  // characters from column 5 end at 23, so "VELLMAR" starts at 24 and ends at 30, and column 31
  // stays blank before column 32.
  printAt(ctx, 19, 5, kBrightWhite, "The choice becomes ");
  printAt(ctx, 19, 24, kLightBlue, "VELLMAR");
  printLine(ctx, 19, 32, kBrightWhite, "clear!  Vellmar Systems International!");

  // The prompt is written here rather than through waitAnyKey so it can blink on blue. The colour
  // is set back to cyan on black before the key is read.
  platform::Screen& screen = ctx.console.screen;
  screen.moveCursor(22, 1);
  screen.setColour(kBlinkingBrightWhite, kBlue);
  screen.write("Press any key to continue...");
  screen.newline();
  screen.setColour(kCyan, 0);
  readKey(ctx);
  // The key is discarded, and the run ends on an empty screen.
  clearScreen(ctx);
}

}  // namespace setup
