// The main menu: a double-line box of four entries and the selection prompt, redrawn on every
// pass, and the quit confirmation. The menu keeps nothing between passes but the answer.
#include "door/screens/menu.h"

#include <string>

#include "door/terminal/colour.h"
#include "door/terminal/input.h"
#include "door/terminal/output.h"

namespace door {

namespace {

const std::string kMargin(25, ' ');
const std::string kBoxRule(31, '\xCD');

const char* const kEntries[] = {
    " 1.  Play ScamperQuarryChaser! ",
    " 2.  View Scores               ",
    " 3.  Read Instructions         ",
    " 4.  Return to BBS             ",
};

void drawMenu(DoorSession& s) {
  clearScreen(s);
  positionCursor(s, 8, 26, PrefixKind::Escape);
  print(s, "\xC9" + kBoxRule + "\xBB", Colour::LightBlue);
  sendLine(s);
  for (const char* entry : kEntries) {
    print(s, {{kMargin + "\xBA", Colour::LightBlue},
              {entry, Colour::BrightWhite},
              {"\xBA", Colour::LightBlue}});
    sendLine(s);
  }
  // Sent plain: the light blue of the entries' right edge is still in force.
  sendLine(s, kMargin + "\xC8" + kBoxRule + "\xBC");
  sendLine(s);
  sendLine(s);
  print(s, std::string(26, ' ') + "Enter your selection ==> ", Colour::BrightWhite);
  setColour(s, Colour::LightGreen);  // the colour of the answer's echo
}

}  // namespace

bool confirmQuit(DoorSession& s) {
  return askYesNo(s, [&] {
    clearScreen(s);
    positionCursor(s, 12, 20, PrefixKind::Escape);
    print(s, "Do you really want to quit ", Colour::LightBlue);
    print(s, "<Y/N>? ", Colour::BrightWhite);
    setColour(s, Colour::LightGreen);
  });
}

MenuChoice mainMenu(DoorSession& s) {
  for (;;) {
    drawMenu(s);
    const std::string choice = ask(s);
    // Compared exactly as typed: "1 " or "01" is not a choice.
    if (choice == "1") return MenuChoice::Play;
    if (choice == "2") return MenuChoice::Scores;
    if (choice == "3") return MenuChoice::Instructions;
    if (choice == "4") return MenuChoice::Quit;
    ringBell(s);
  }
}

}  // namespace door
