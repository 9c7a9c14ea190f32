// The opening screens: the maker's logo (a drinking glass in block characters, rows 5 to 16,
// symmetric about column 40) with the credit line, and the title screen with the kind of board
// the door was set up for.
#include "door/screens/opening.h"

#include <string>

#include "common/text.h"
#include "door/terminal/colour.h"
#include "door/terminal/output.h"
#include "door/terminal/status_bar.h"

namespace door {

namespace {

struct GlassRow {
  int row, col;
  const char* text;
};

// 219 full block, 220 lower half block, 223 upper half block.
const GlassRow kGlass[] = {
    {5, 33, "\xDB             \xDB"},
    {6, 33, "\xDB             \xDB"},
    {7, 34, "\xDB           \xDB"},
    {8, 35, "\xDB         \xDB"},
    {9, 36, "\xDB       \xDB"},
    {10, 37, "\xDB\xDC\xDC \xDC\xDC\xDB"},
    {11, 39, "\xDB \xDB"},
    {12, 39, "\xDB \xDB"},
    {13, 39, "\xDB \xDB"},
    {14, 37, "\xDC\xDF   \xDF\xDC"},
    {15, 35, "\xDC\xDF       \xDF\xDC"},
    {16, 34, "\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF"},
};

}  // namespace

void showOpeningScreens(DoorSession& s) {
  clearScreen(s);
  showLogo(s);
  showTitleScreen(s);
  clearScreen(s);
}

void showLogo(DoorSession& s) {
  // The form feed goes out in bright white, so the cleared screen starts in that colour.
  print(s, std::string(1, kFormFeed), Colour::BrightWhite);
  sendLine(s);
  statusBar(s);
  for (const GlassRow& g : kGlass) {
    positionCursor(s, g.row, g.col, PrefixKind::Ansi);
    printLine(s, g.text, Colour::LightBlue);
  }
  sendLine(s, " ");  // row 17: one blank, light blue still in force
  std::string credit = "Vellmar Systems International and ";
  credit += s.config.bbsName;
  credit += " Presents...";
  printLine(s, common::centreText(credit), Colour::White);
  positionCursor(s, 22, 5, PrefixKind::Ansi);
  pressEnter(s);
}

void showTitleScreen(DoorSession& s) {
  clearScreen(s);
  positionCursor(s, 8, 1, PrefixKind::Escape);
  printLine(s, common::centreText(common::upperCase(s.gameTitle)), Colour::LightGreen);
  sendLine(s);
  printLine(s, common::centreText(s.versionText), Colour::LightBlue);
  sendLine(s);
  if (s.config.bbsType == "1")
    printLine(s, common::centreText("A door game for Wildcat Version 1.xx/2.xx"), Colour::Red);
  else if (s.config.bbsType == "2")
    printLine(s, common::centreText("A door game for Wildcat Version 3.0 & Other BBS'"),
              Colour::Red);
  positionCursor(s, 22, 1, PrefixKind::Escape);
  pressEnter(s);
}

}  // namespace door
