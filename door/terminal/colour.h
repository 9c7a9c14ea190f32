// Colour and cursor on both screens: the 32 colours the door uses, each a pair on the local
// console and an ANSI sequence sent ahead of the text to a colour caller (a plain caller gets
// the text alone), and positioning the cursor on both screens.
#pragma once

#include <string>

#include "door/foundation/session.h"
#include "platform/screen.h"

namespace door {

// The table's order is the order of the door's colour routines.
enum class Colour {
  Blue,
  Green,
  Cyan,
  Red,
  Magenta,
  Brown,
  White,
  Grey,
  LightBlue,
  LightGreen,
  LightCyan,
  LightRed,
  LightMagenta,
  Yellow,
  BrightWhite,
  RedOnWhite,
  BlackOnWhite,
  RedOnCyan,
  GreenOnCyan,
  BlueOnCyan,
  YellowOnCyan,
  GreyOnCyan,
  GreyOnBlue,
  GreyOnGreen,
  BlinkRed,
  BlinkGreen,
  GreyOnWhite,
  GreyOnRed,
  BrownOnCyan,
  BrownOnWhite,
  BrightWhiteOnBrown,
  BlueOnWhite,
};
inline constexpr int kColourCount = 32;

// A colour's local pair and its sequence (without the escape character). The sequences are
// sent exactly as listed, also where they do not describe the local pair.
struct ColourEntry {
  int fg, bg;
  const char* sequence;
};
const ColourEntry& colourEntry(Colour colour);

// Pairs only the local console shows, which no caller colour has.
enum class LocalColour {
  BlueOnBrightWhite,  // the status bar
};
// Only the local pair, nothing for the caller: for what the sysop alone sees.
void setLocalColour(platform::Screen& screen, Colour colour);
void setLocalColour(platform::Screen& screen, LocalColour colour);

// Whether the caller gets ANSI sequences: colours, and the cursor positions that follow the
// caller's mode (PrefixKind::Ansi).
void enableColour(DoorSession& s);
void disableColour(DoorSession& s);
// What a caller of this mode receives ahead of text in the colour: the sequence, or nothing.
std::string colourSequence(const DoorSession& s, Colour colour);

enum class PrefixKind { Ansi, Escape };  // ESC for a colour caller only, or ESC always
void positionCursor(DoorSession& s, int row, int col, PrefixKind kind);

}  // namespace door
