// The status bar. `shownMinutes` is the figure last drawn; the bar's columns are fixed whatever
// the caller's name, so the minutes can be redrawn in place.
#include "door/terminal/status_bar.h"

#include <algorithm>
#include <string>

#include "common/whole_number.h"
#include "door/terminal/colour.h"
#include "door/terminal/output.h"
#include "door/terminal/time_limit.h"

namespace door {

namespace {

constexpr int kInfoRow = 24;
constexpr int kKeysRow = 25;
// The info row.
constexpr int kNameColumn = 2;
constexpr int kSpeedColumn = 60;
constexpr int kMinutesColumn = 76;
constexpr int kLastColumn = 80;
// The keys row.
constexpr int kChatKeyColumn = 2;
constexpr int kCharsetColumn = 30;
constexpr int kReturnKeyColumn = 61;

// Both rows are blanked to column 79; column 80 of the info row gets its blank last.
constexpr int kBarWidth = 79;
const std::string kBlankRow(kBarWidth, ' ');
// The minutes figure is blanked to the end of the row before it is drawn.
const std::string kBlankMinutes(kLastColumn - kMinutesColumn + 1, ' ');

}  // namespace

void statusBar(DoorSession& s) {
  platform::Screen& screen = s.console->screen;
  screen.setWindow(1, 25);
  screen.clearAll();
  // The bar's rows lie below the text window while they are drawn, so a name long enough to
  // push the speed onto the keys row cannot scroll the bar up when that row is ended.
  screen.setWindow(1, 23);

  screen.moveCursor(kInfoRow, 1, false);
  setLocalColour(screen, LocalColour::BlueOnBrightWhite);
  screen.write(kBlankRow);
  s.term.time.shownMinutes = minutesLeftText(s);

  // The speed and the minutes keep their columns whatever the name: a long name shortens the
  // title after it, and only a name that would reach the speed is cut, two columns short of it.
  const std::string title = s.gameTitle + " " + s.versionText;
  int titleColumn =
      static_cast<int>(common::floorOf((static_cast<double>(kBarWidth) - title.size()) / 2));
  screen.moveCursor(kInfoRow, kNameColumn);
  screen.write(s.callerName.substr(0, kSpeedColumn - kNameColumn - 1));
  if (screen.cursorCol() > titleColumn) titleColumn = screen.cursorCol() + 1;
  screen.tabTo(titleColumn);
  screen.write(title.substr(0, static_cast<std::size_t>(std::max(0, kSpeedColumn - titleColumn))));
  screen.tabTo(kSpeedColumn);
  screen.write("(" + s.speedText + ")");
  screen.tabTo(kMinutesColumn);
  screen.write(s.term.time.shownMinutes + " ");
  screen.newline();

  screen.moveCursor(kKeysRow, 1);
  setLocalColour(screen, LocalColour::BlueOnBrightWhite);
  screen.write(kBlankRow);
  screen.moveCursor(kKeysRow, kChatKeyColumn);
  screen.write("[F7]=Chat On");
  if (!s.callerCharset.empty()) {
    screen.moveCursor(kKeysRow, kCharsetColumn);
    screen.write("Caller's terminal: " + s.callerCharset);
  }
  screen.moveCursor(kKeysRow, kReturnKeyColumn);
  screen.write("[F10]=Return to BBS ");
  screen.moveCursor(kInfoRow, kLastColumn);
  screen.write(" ");

  screen.setWindow(1, 23);
  // The blanks of the bar's rows go out once more, in yellow, at the top of the text window.
  print(s, kBlankRow, Colour::Yellow);
  sendLine(s);
  screen.moveCursor(1, 1, true);
}

void updateStatusBarMinutes(DoorSession& s) {
  const std::string text = minutesLeftText(s);
  if (text == s.term.time.shownMinutes) return;
  platform::Screen& screen = s.console->screen;
  const int row = screen.cursorRow();
  const int col = screen.cursorCol();
  screen.setWindow(1, kInfoRow);
  screen.moveCursor(kInfoRow, kMinutesColumn, false);
  setLocalColour(screen, LocalColour::BlueOnBrightWhite);
  screen.write(kBlankMinutes);
  screen.moveCursor(kInfoRow, kMinutesColumn, false);
  setLocalColour(screen, LocalColour::BlueOnBrightWhite);
  screen.write(text);
  screen.setWindow(1, 23);
  screen.moveCursor(row, col, true);
  s.term.time.shownMinutes = text;
  // Yellow is left in force whatever was before.
  setLocalColour(screen, Colour::Yellow);
}

}  // namespace door
