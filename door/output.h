// The output line: everything the door shows goes through sendLine (or a colour setter) to the
// local console and, with a caller, to the line, with the housekeeping of every line: status
// line, paging, carrier, time limit.
#pragma once

#include <string>

#include "door/session.h"

namespace door {

void sendLine(DoorSession& s);
void morePrompt(DoorSession& s);
void pressEnter(DoorSession& s);
// Returns once the modem allows sending (bounded: see output.cc).
void waitForClearToSend(DoorSession& s);

// Screen idioms of every screen.
// Ring the bell: character 7 as a pending sequence with an empty line.
void ringBell(DoorSession& s);
// Clear the screen: a form feed as a line, then the status bar.
void clearScreen(DoorSession& s);

// Low-level pieces shared by the terminal routines.
void writeLocal(DoorSession& s, const std::string& bytes);
// Writes to the caller's line when one is open; a write failure is error 57.
void writeRemote(DoorSession& s, const std::string& bytes);
// Runs trapped hot keys that are waiting (F7, F10).
void serviceHotKeys(DoorSession& s);

}  // namespace door
