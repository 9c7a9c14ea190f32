// The writer: everything the door shows goes through here to the local screen model and, with a
// caller, to the caller's line, with the housekeeping of every line (the status bar's minutes,
// paging, carrier, the time limit and its warnings) and the clear-to-send wait in one place.
//
// Output, input, the time limit, the status bar and colour are one cluster on purpose: every
// line written redraws the minutes and checks the time (which writes a warning or ends the
// visit), a cleared screen draws the bar, and a line input writes its echo and pauses a page.
// Each needs the others in the middle of its own step; nothing else in the door is needed by
// them. Every line also runs the hot keys (a sysop's chat or F10 can start in the middle of any
// output), through the handlers the keyboard was given.
//
// The routine in hand: an output routine holds its text (and the sequence going out ahead of
// it) until it has written it. A chat started from inside the routine takes that text over and
// writes it when the chat ends; a time warning written from inside it writes the text again.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "door/foundation/session.h"
#include "door/terminal/colour.h"

namespace door {

// Text in a colour; the line stays open. The colour's sequence goes to a colour caller first.
void print(DoorSession& s, std::string_view text, Colour colour);
// Text in several colours: each piece written as print writes it, in turn.
struct Coloured {
  std::string_view text;
  Colour colour;
};
void print(DoorSession& s, std::initializer_list<Coloured> pieces);
// Only the colour: its sequence for a colour caller, the pair for the local screen.
inline void setColour(DoorSession& s, Colour colour) {
  print(s, "", colour);
}
// Text (in the colour in force) and the line ended: CR LF for the caller, with the line's
// housekeeping.
void sendLine(DoorSession& s, std::string_view text = {});
// print, then the line ended.
void printLine(DoorSession& s, std::string_view text, Colour colour);
// Text in the colour in force, the line left open, with the line's housekeeping.
void sendText(DoorSession& s, std::string_view text);
// Writes the routine in hand as it stands: its text, and a line end unless it stays on the line.
void sendHeld(DoorSession& s);
// An ANSI sequence for the caller as a routine of its own, with no text: on the line (a cursor
// position) or ended (the bell ahead of an empty line). A chat that starts in it sends the
// sequence ahead of its first line, as it does for any routine in hand.
void sendSequence(DoorSession& s, std::string sequence, bool stayOnLine);

// Paging: the More prompt comes when the lines written since the last pause fill the caller's
// screen (the drop file's length less two; 21 lines on the console alone).
void morePrompt(DoorSession& s);
void pressEnter(DoorSession& s);
// A new page: the count starts again (a question has been answered, a screen paused itself).
void newPage(DoorSession& s);
// The lines that close a visit count from one, as if on a page of their own, so no pause falls
// among them.
void closingPage(DoorSession& s);
// From here to the end of the visit no pauses (a game's screens are drawn whole); the More
// prompt only starts a new page.
void stopPaging(DoorSession& s);
// The instructions viewer's own paging on top of the writer's: each file line counts once more
// (countViewerLine, before the line is written); once the page is longer than `lines` (after
// it is written), the viewer's pause asks even after an earlier N, and starts a new page.
void countViewerLine(DoorSession& s);
bool viewerPageFull(const DoorSession& s, int lines);
void viewerPause(DoorSession& s);
// Returns once the line allows sending (bounded: see output.cc).
void waitForClearToSend(DoorSession& s);

// Screen idioms of every screen.
// Ring the bell: character 7 ahead of an empty line, for the caller only.
void ringBell(DoorSession& s);
// Clear the screen: a form feed as a line, then the status bar.
void clearScreen(DoorSession& s);

// Bytes on both screens outside any line: a key's echo, an erase. Each side gets its own form
// (the local console erases with its own control characters).
void echo(DoorSession& s, std::string_view local, std::string_view remote);
inline void echo(DoorSession& s, std::string_view bytes) {
  echo(s, bytes, bytes);
}
void writeLocal(DoorSession& s, std::string_view bytes);
// To the caller's line when there is one, after clear-to-send; a write failure is error 57.
void writeRemote(DoorSession& s, std::string_view bytes);
// The same without waiting for clear-to-send: for the last words of an exit.
void writeRemoteNow(DoorSession& s, std::string_view bytes);
// Runs trapped hot keys that are waiting (F7, F10).
void serviceHotKeys(DoorSession& s);

}  // namespace door
