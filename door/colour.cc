// The colour table: for each of the 32 setters, the local console's pair and the ANSI sequence
// sent to a colour caller. The sequences are sent exactly as listed, also where they do not
// describe the local pair.
#include "door/colour.h"

#include "common/text.h"
#include "door/input.h"
#include "door/output.h"

namespace door {

namespace {

constexpr ColourEntry kColours[32] = {
    {1, 0, "[0;34;40m"},  {2, 0, "[0;32;40m"},  {3, 0, "[0;36;40m"},  {4, 0, "[0;31;40m"},
    {5, 0, "[0;35;40m"},  {6, 0, "[0;33;40m"},  {7, 0, "[0;37;40m"},  {8, 0, "[1;30;40m"},
    {9, 0, "[1;34;40m"},  {10, 0, "[1;32;40m"}, {11, 0, "[1;36;40m"}, {12, 0, "[1;31;40m"},
    {13, 0, "[1;35;40m"}, {14, 0, "[1;33;40m"}, {15, 0, "[1;37;40m"}, {4, 7, "[0;31;47m"},
    {0, 7, "[0;30;47m"},  {4, 3, "[0;31;46m"},  {2, 3, "[0;32;46m"},  {1, 3, "[0;34;46m"},
    {14, 3, "[1;33;46m"}, {8, 3, "[1;40;46m"},  {8, 1, "[1;40;34m"},  {8, 2, "[1;40;32m"},
    {20, 0, "[5;31;40m"}, {18, 0, "[5;32;40m"}, {8, 7, "[1;30;47m"},  {8, 4, "[1;40;41m"},
    {6, 3, "[0;33;46m"},  {6, 7, "[0;33;47m"},  {15, 6, "[1;37;43m"}, {1, 7, "[0;34;47m"},
};

// What every setter does: its local pair, its sequence ahead of the text, the text.
void applyColour(DoorSession& s, int k) {
  s.console->screen.setColour(kColours[k].fg, kColours[k].bg);
  s.pendingSequence = s.colourSequences[k];
  printColoured(s);
}

}  // namespace

const ColourEntry& colourEntry(int k) {
  return kColours[k];
}

void enableColour(DoorSession& s) {
  s.ansiPrefix = std::string(1, kEscape);
  for (int k = 0; k < 32; ++k) s.colourSequences[k] = s.ansiPrefix + kColours[k].sequence;
}

void disableColour(DoorSession& s) {
  s.ansiPrefix.clear();
  for (auto& sequence : s.colourSequences) sequence.clear();
}

void printColoured(DoorSession& s) {
  serviceHotKeys(s);
  writeLocal(s, s.outputLine);
  checkCarrier(s);
  if (s.localMode == 0) {
    // The sequence and the text leave in one write, after clear-to-send.
    waitForClearToSend(s);
    writeRemote(s, s.pendingSequence + s.outputLine);
  }
  s.outputLine.clear();
  s.pendingSequence.clear();
}

void print(DoorSession& s, const std::string& text, ColourSetter setter) {
  s.outputLine = text;
  setter(s);
}

void printLine(DoorSession& s, const std::string& text, ColourSetter setter) {
  print(s, text, setter);
  sendLine(s);
}

void positionCursor(DoorSession& s, int row, int col, PrefixKind kind) {
  const std::string prefix = kind == PrefixKind::Ansi ? s.ansiPrefix : std::string(1, kEscape);
  s.pendingSequence = prefix + "[" + common::numberText(row) + ";" + common::numberText(col) + "H";
  s.noNewline = 1;
  sendLine(s);
  s.console->screen.moveCursor(row, col);
}

void colourBlue(DoorSession& s) {
  applyColour(s, 0);
}
void colourGreen(DoorSession& s) {
  applyColour(s, 1);
}
void colourCyan(DoorSession& s) {
  applyColour(s, 2);
}
void colourRed(DoorSession& s) {
  applyColour(s, 3);
}
void colourMagenta(DoorSession& s) {
  applyColour(s, 4);
}
void colourBrown(DoorSession& s) {
  applyColour(s, 5);
}
void colourWhite(DoorSession& s) {
  applyColour(s, 6);
}
void colourGrey(DoorSession& s) {
  applyColour(s, 7);
}
void colourLightBlue(DoorSession& s) {
  applyColour(s, 8);
}
void colourLightGreen(DoorSession& s) {
  applyColour(s, 9);
}
void colourLightCyan(DoorSession& s) {
  applyColour(s, 10);
}
void colourLightRed(DoorSession& s) {
  applyColour(s, 11);
}
void colourLightMagenta(DoorSession& s) {
  applyColour(s, 12);
}
void colourYellow(DoorSession& s) {
  applyColour(s, 13);
}
void colourBrightWhite(DoorSession& s) {
  applyColour(s, 14);
}
void colourRedOnWhite(DoorSession& s) {
  applyColour(s, 15);
}
void colourBlackOnWhite(DoorSession& s) {
  applyColour(s, 16);
}
void colourRedOnCyan(DoorSession& s) {
  applyColour(s, 17);
}
void colourGreenOnCyan(DoorSession& s) {
  applyColour(s, 18);
}
void colourBlueOnCyan(DoorSession& s) {
  applyColour(s, 19);
}
void colourYellowOnCyan(DoorSession& s) {
  applyColour(s, 20);
}
void colourGreyOnCyan(DoorSession& s) {
  applyColour(s, 21);
}
void colourGreyOnBlue(DoorSession& s) {
  applyColour(s, 22);
}
void colourGreyOnGreen(DoorSession& s) {
  applyColour(s, 23);
}
void colourBlinkRed(DoorSession& s) {
  applyColour(s, 24);
}
void colourBlinkGreen(DoorSession& s) {
  applyColour(s, 25);
}
void colourGreyOnWhite(DoorSession& s) {
  applyColour(s, 26);
}
void colourGreyOnRed(DoorSession& s) {
  applyColour(s, 27);
}
void colourBrownOnCyan(DoorSession& s) {
  applyColour(s, 28);
}
void colourBrownOnWhite(DoorSession& s) {
  applyColour(s, 29);
}
void colourBrightWhiteOnBrown(DoorSession& s) {
  applyColour(s, 30);
}
void colourBlueOnWhite(DoorSession& s) {
  applyColour(s, 31);
}

}  // namespace door
