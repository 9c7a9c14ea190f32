// Colour and cursor on both screens: the 32 colour setters (local pair plus the ANSI sequence
// sent ahead of the text), the switch between colour and plain callers, and positioning.
#pragma once

#include <string>

#include "door/session.h"

namespace door {

using ColourSetter = void (*)(DoorSession&);
// Print in a colour: the text goes through outputLine and the setter, and the line stays open.
void print(DoorSession& s, const std::string& text, ColourSetter setter);
// The same, then the line ended with sendLine.
void printLine(DoorSession& s, const std::string& text, ColourSetter setter);

void enableColour(DoorSession& s);
void disableColour(DoorSession& s);
void printColoured(DoorSession& s);

enum class PrefixKind { Ansi, Escape };  // ansiPrefix (empty for a plain caller), or ESC always
void positionCursor(DoorSession& s, int row, int col, PrefixKind kind);

// Local colour pair and sequence text of setter k (0..31).
struct ColourEntry {
  int fg, bg;
  const char* sequence;  // without the escape character
};
const ColourEntry& colourEntry(int k);

void colourBlue(DoorSession& s);
void colourGreen(DoorSession& s);
void colourCyan(DoorSession& s);
void colourRed(DoorSession& s);
void colourMagenta(DoorSession& s);
void colourBrown(DoorSession& s);
void colourWhite(DoorSession& s);
void colourGrey(DoorSession& s);
void colourLightBlue(DoorSession& s);
void colourLightGreen(DoorSession& s);
void colourLightCyan(DoorSession& s);
void colourLightRed(DoorSession& s);
void colourLightMagenta(DoorSession& s);
void colourYellow(DoorSession& s);
void colourBrightWhite(DoorSession& s);
void colourRedOnWhite(DoorSession& s);
void colourBlackOnWhite(DoorSession& s);
void colourRedOnCyan(DoorSession& s);
void colourGreenOnCyan(DoorSession& s);
void colourBlueOnCyan(DoorSession& s);
void colourYellowOnCyan(DoorSession& s);
void colourGreyOnCyan(DoorSession& s);
void colourGreyOnBlue(DoorSession& s);
void colourGreyOnGreen(DoorSession& s);
void colourBlinkRed(DoorSession& s);
void colourBlinkGreen(DoorSession& s);
void colourGreyOnWhite(DoorSession& s);
void colourGreyOnRed(DoorSession& s);
void colourBrownOnCyan(DoorSession& s);
void colourBrownOnWhite(DoorSession& s);
void colourBrightWhiteOnBrown(DoorSession& s);
void colourBlueOnWhite(DoorSession& s);

}  // namespace door
