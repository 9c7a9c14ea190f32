// Fuzzes the screen model with any bytes and any cursor, colour and window calls, checking
// after each step that the cursor, the window and the colours stay on the screen and that
// text lands in the cell under the cursor without touching rows the cursor never reached.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/screen.h"

namespace {

using platform::Screen;

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "screen: %s\n", what);
    std::abort();
  }
}

void checkBounds(const Screen& screen) {
  check(screen.cursorRow() >= 1 && screen.cursorRow() <= Screen::kRows, "cursor row");
  check(screen.cursorCol() >= 1 && screen.cursorCol() <= Screen::kCols, "cursor column");
  check(screen.windowTop() >= 1 && screen.windowTop() <= screen.windowBottom() &&
            screen.windowBottom() <= Screen::kRows,
        "window");
  check(screen.foreground() >= 0 && screen.foreground() <= 31, "foreground");
  check(screen.background() >= 0 && screen.background() <= 15, "background");
}

std::array<std::string, Screen::kRows + 1> rows(const Screen& screen) {
  std::array<std::string, Screen::kRows + 1> all;
  for (int r = 1; r <= Screen::kRows; ++r) all[r] = screen.rowText(r);
  return all;
}

// Text only moves the cursor down and scrolls inside the window: rows above both the cursor and
// the window keep their cells, and so do rows below a window the cursor started in.
void checkUntouchedRows(const Screen& screen,
                        const std::array<std::string, Screen::kRows + 1>& before, int startRow) {
  const int top = std::min(startRow, screen.windowTop());
  for (int r = 1; r < top; ++r) check(screen.rowText(r) == before[r], "a row above changed");
  if (startRow <= screen.windowBottom())
    for (int r = screen.windowBottom() + 1; r <= Screen::kRows; ++r)
      check(screen.rowText(r) == before[r], "a row below the window changed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  Screen screen;
  int bells = 0;
  while (in.remaining_bytes() > 0) {
    const int startRow = screen.cursorRow();
    const int startCol = screen.cursorCol();
    switch (in.ConsumeIntegralInRange(0, 9)) {
      case 0: {
        const std::string bytes = in.ConsumeRandomLengthString(200);
        const auto before = rows(screen);
        for (char c : bytes) bells += c == 7;
        // One plain byte away from the last column lands under the cursor in the current colour.
        const bool single = bytes.size() == 1 && static_cast<unsigned char>(bytes[0]) >= 32 &&
                            startCol < Screen::kCols;
        screen.write(bytes);
        checkUntouchedRows(screen, before, startRow);
        if (single) {
          check(screen.cursorRow() == startRow && screen.cursorCol() == startCol + 1,
                "a byte moves the cursor one column");
          const platform::Cell& c = screen.cell(startRow, startCol);
          check(c.ch == static_cast<unsigned char>(bytes[0]), "the byte is not in its cell");
          check(c.fg == screen.foreground() && c.bg == screen.background(), "the cell's colour");
        }
        break;
      }
      case 1: {
        const auto before = rows(screen);
        screen.newline();
        check(screen.cursorCol() == 1, "a newline starts at column 1");
        checkUntouchedRows(screen, before, startRow);
        break;
      }
      case 2: {
        const int col = in.ConsumeIntegralInRange(-5, 90);
        const auto before = rows(screen);
        screen.tabTo(col);
        checkUntouchedRows(screen, before, startRow);
        const int target = std::clamp(col, 1, Screen::kCols);
        check(screen.cursorCol() == target, "tab stops at its column");
        break;
      }
      case 3:
        screen.setColour(in.ConsumeIntegral<int>(), in.ConsumeIntegral<int>());
        break;
      case 4:
        screen.moveCursor(in.ConsumeIntegral<int>(), in.ConsumeIntegral<int>());
        break;
      case 5: {
        const bool visible = in.ConsumeBool();
        screen.moveCursor(in.ConsumeIntegral<int>(), in.ConsumeIntegral<int>(), visible);
        check(screen.cursorVisible() == visible, "cursor visibility");
        break;
      }
      case 6:
        screen.setWindow(in.ConsumeIntegral<int>(), in.ConsumeIntegral<int>());
        check(screen.cursorRow() == screen.windowTop() && screen.cursorCol() == 1,
              "a new window homes the cursor");
        break;
      case 7: {
        const auto before = rows(screen);
        screen.clearWindow();
        for (int r = 1; r <= Screen::kRows; ++r) {
          const bool inside = r >= screen.windowTop() && r <= screen.windowBottom();
          check(inside ? screen.rowText(r) == std::string(Screen::kCols, ' ')
                       : screen.rowText(r) == before[r],
                "clearing the window");
        }
        break;
      }
      case 8:
        screen.clearAll();
        check(screen.cursorRow() == 1 && screen.cursorCol() == 1, "clearing homes the cursor");
        break;
      case 9:
        screen.setCursorVisible(in.ConsumeBool());
        break;
    }
    checkBounds(screen);
  }
  check(screen.bellCount() == bells, "bells rung");
  for (int r = 1; r <= Screen::kRows; ++r) {
    check(screen.rowText(r).size() == Screen::kCols, "row width");
    for (int c = 1; c <= Screen::kCols; ++c)
      check(screen.cell(r, c).fg <= 31 && screen.cell(r, c).bg <= 15, "cell colour");
  }
  return 0;
}
