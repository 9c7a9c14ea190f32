// The screen model: a grid of code page 437 cells with colours, a cursor and a text window.
// Control bytes act as on the PC text console; everything else becomes a cell.
#include "platform/screen.h"

#include <algorithm>

namespace platform {

Screen::Screen() {
  clearAll();
}

void Screen::write(std::string_view bytes) {
  for (unsigned char b : bytes) {
    switch (b) {
      case 7:
        ++bells_;
        dirty_ = true;
        break;
      case 12:
        clearWindow();
        break;
      case 10:
      case 13:
        newline();
        break;
      case 29:
        // With a wrap pending the cursor already stands on the last cell written.
        if (pendingWrap_)
          pendingWrap_ = false;
        else if (col_ > 1)
          --col_;
        dirty_ = true;
        break;
      default:
        putByte(b);
    }
  }
}

void Screen::putByte(std::uint8_t b) {
  if (pendingWrap_) newline();
  cells_[row_ - 1][col_ - 1] =
      Cell{b, static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_)};
  dirty_ = true;
  // A byte in the last column leaves the wrap pending until the next byte, as the PC console
  // does: filling a row to its end neither scrolls nor adds an empty line before a line end.
  if (col_ < kCols)
    ++col_;
  else
    pendingWrap_ = true;
}

void Screen::newline() {
  pendingWrap_ = false;
  col_ = 1;
  dirty_ = true;
  if (row_ == bottom_)
    scrollWindow();
  else if (row_ < kRows)  // below the window the cursor stops at the last row
    ++row_;
}

void Screen::tabTo(int col) {
  col = std::clamp(col, 1, kCols);
  if (col < col_ || pendingWrap_) newline();
  while (col_ < col) putByte(' ');
}

void Screen::setColour(int fg, int bg) {
  fg_ = std::clamp(fg, 0, 31);
  bg_ = std::clamp(bg, 0, 15);
}

void Screen::moveCursor(int row, int col) {
  pendingWrap_ = false;
  row_ = std::clamp(row, 1, kRows);
  col_ = std::clamp(col, 1, kCols);
  dirty_ = true;
}

void Screen::moveCursor(int row, int col, bool visible) {
  moveCursor(row, col);
  cursorVisible_ = visible;
}

void Screen::setCursorVisible(bool visible) {
  cursorVisible_ = visible;
  dirty_ = true;
}

void Screen::setWindow(int top, int bottom) {
  top_ = std::clamp(top, 1, kRows);
  bottom_ = std::clamp(bottom, top_, kRows);
  moveCursor(top_, 1);
}

void Screen::clearWindow() {
  clearRows(top_, bottom_);
  moveCursor(top_, 1);
}

void Screen::clearAll() {
  clearRows(1, kRows);
  moveCursor(1, 1);
}

std::string Screen::rowText(int row) const {
  std::string text;
  text.reserve(kCols);
  for (const Cell& c : cells_[row - 1]) text.push_back(static_cast<char>(c.ch));
  return text;
}

void Screen::scrollWindow() {
  for (int r = top_; r < bottom_; ++r) cells_[r - 1] = cells_[r];
  clearRows(bottom_, bottom_);
}

void Screen::clearRows(int from, int to) {
  const Cell blank{' ', static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_)};
  for (int r = from; r <= to; ++r) cells_[r - 1].fill(blank);
  dirty_ = true;
}

}  // namespace platform
