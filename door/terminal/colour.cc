// The colour table and cursor positioning.
#include "door/terminal/colour.h"

#include "common/text.h"
#include "door/terminal/output.h"

namespace door {

namespace {

// Indexed by the Colour enumerator's value, so the entries must stay in the enum's order,
// kColourCount of them.
constexpr ColourEntry kColours[kColourCount] = {
    {1, 0, "[0;34;40m"},  {2, 0, "[0;32;40m"},  {3, 0, "[0;36;40m"},  {4, 0, "[0;31;40m"},
    {5, 0, "[0;35;40m"},  {6, 0, "[0;33;40m"},  {7, 0, "[0;37;40m"},  {8, 0, "[1;30;40m"},
    {9, 0, "[1;34;40m"},  {10, 0, "[1;32;40m"}, {11, 0, "[1;36;40m"}, {12, 0, "[1;31;40m"},
    {13, 0, "[1;35;40m"}, {14, 0, "[1;33;40m"}, {15, 0, "[1;37;40m"}, {4, 7, "[0;31;47m"},
    {0, 7, "[0;30;47m"},  {4, 3, "[0;31;46m"},  {2, 3, "[0;32;46m"},  {1, 3, "[0;34;46m"},
    {14, 3, "[1;33;46m"}, {8, 3, "[1;40;46m"},  {8, 1, "[1;40;34m"},  {8, 2, "[1;40;32m"},
    {20, 0, "[5;31;40m"}, {18, 0, "[5;32;40m"}, {8, 7, "[1;30;47m"},  {8, 4, "[1;40;41m"},
    {6, 3, "[0;33;46m"},  {6, 7, "[0;33;47m"},  {15, 6, "[1;37;43m"}, {1, 7, "[0;34;47m"},
};

// In the order of LocalColour.
struct LocalPair {
  int fg, bg;
};
constexpr LocalPair kLocalColours[] = {
    {1, 15},
};

}  // namespace

// The enumerator's value is the index: Colour::LightBlue is 8, which gives {9, 0, "[1;34;40m"}.
const ColourEntry& colourEntry(Colour colour) {
  return kColours[static_cast<int>(colour)];
}

void setLocalColour(platform::Screen& screen, Colour colour) {
  const ColourEntry& entry = colourEntry(colour);
  screen.setColour(entry.fg, entry.bg);
}

// Indexed by the LocalColour enumerator's value, so BlueOnBrightWhite (0) reads the pair {1, 15}.
void setLocalColour(platform::Screen& screen, LocalColour colour) {
  const LocalPair& pair = kLocalColours[static_cast<int>(colour)];
  screen.setColour(pair.fg, pair.bg);
}

void enableColour(DoorSession& s) {
  s.ansiColour = true;
}

void disableColour(DoorSession& s) {
  s.ansiColour = false;
}

// A plain caller gets an empty string, so callers can prepend the result unconditionally; a colour
// caller gets ESC followed by the table's text.
std::string colourSequence(const DoorSession& s, Colour colour) {
  if (!s.ansiColour) return {};
  return kEscape + std::string(colourEntry(colour).sequence);
}

void positionCursor(DoorSession& s, int row, int col, PrefixKind kind) {
  // Escape always sends ESC; Ansi sends it only to a colour caller, so a plain caller receives the
  // bare "[row;colH" text.
  const std::string prefix =
      kind == PrefixKind::Escape || s.ansiColour ? std::string(1, kEscape) : "";
  // For example, row 8 and column 26 send ESC "[8;26H".
  sendSequence(s, prefix + "[" + common::numberText(row) + ";" + common::numberText(col) + "H",
               true);
  // The local cursor moves whatever the caller received.
  s.console->screen.moveCursor(row, col);
}

}  // namespace door
