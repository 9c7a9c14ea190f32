// The local console as a model: 80x25 cells of (code page 437 byte, foreground 0-31,
// background 0-15), a cursor, a current colour and a text window that scrolls on its own.
// Foregrounds 16-31 are the colour less 16, blinking. Everything the programs show the
// sysop is written here first; a painter (painter.h) shows it on a real terminal.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t fg = 7;
  std::uint8_t bg = 0;
  bool operator==(const Cell&) const = default;
};

class Screen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;

  Screen();

  // Writes bytes at the cursor in the current colour. 7 rings the bell, 12 clears the text
  // window and homes the cursor to its top left, 13 and 10 end the line (column 1 of the next
  // row, scrolling the window at its bottom), 29 moves the cursor one column left. A byte
  // written in column 80 leaves the cursor there with a wrap pending: the next byte goes to
  // column 1 of the next row, and a line end goes there too (only once).
  void write(std::string_view bytes);
  void newline();
  // BASIC-style tab: blanks up to the column; a column left of the cursor continues on the
  // next row at that column.
  void tabTo(int col);

  void setColour(int fg, int bg);
  int foreground() const { return fg_; }
  int background() const { return bg_; }

  // Rows and columns are 1-based. Values outside the screen are clamped.
  void moveCursor(int row, int col);
  void moveCursor(int row, int col, bool visible);
  void setCursorVisible(bool visible);
  int cursorRow() const { return row_; }
  int cursorCol() const { return col_; }
  bool cursorVisible() const { return cursorVisible_; }

  // The text window: rows top..bottom; the cursor goes to its top left.
  void setWindow(int top, int bottom);
  int windowTop() const { return top_; }
  int windowBottom() const { return bottom_; }

  void clearWindow();  // what byte 12 does
  void clearAll();     // every cell blank in the current colour, cursor home

  const Cell& cell(int row, int col) const { return cells_[row - 1][col - 1]; }
  // The 80 bytes of a row, for tests and the painter.
  std::string rowText(int row) const;
  // Counts bells rung since construction; the painter sounds them.
  int bellCount() const { return bells_; }
  // Raised by every change; the painter clears it after drawing.
  bool dirty() const { return dirty_; }
  void markClean() { dirty_ = false; }

 private:
  void putByte(std::uint8_t b);
  void scrollWindow();
  void clearRows(int from, int to);

  std::array<std::array<Cell, kCols>, kRows> cells_;
  int row_ = 1, col_ = 1;
  bool pendingWrap_ = false;
  bool cursorVisible_ = true;
  int fg_ = 7, bg_ = 0;
  int top_ = 1, bottom_ = kRows;
  int bells_ = 0;
  bool dirty_ = true;
};

}  // namespace platform
