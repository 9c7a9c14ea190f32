// The visit from the first screen to the goodbye, as one loop that reads top to bottom. The
// real exits (carrier lost, time up, the idle time-out, the sysop's F10, the error trap) leave
// from wherever they happen by throwing DoorEnd; everything else returns here.
#pragma once

#include <string>

#include "door/foundation/session.h"
#include "door/scores/score_file.h"

namespace door {

// Exit statuses: a visit that ended the ordinary way (quit, a finished game, carrier lost, time
// up, idle time-out, the sysop's F10), one the error trap ended, an invalid command line.
enum ExitStatus { kExitVisitEnded = 0, kExitFailure = 1, kExitInvalidCommandLine = 2 };

// The whole program around a session: start-up, the visit, the error trap for any failure.
// Returns the exit status.
int runDoor(DoorSession& s, const std::string& argument);

// Whose visit reads and writes the score file: this caller, in this door directory, today.
ScoreVisit scoreVisit(const DoorSession& s);

// After start-up: the opening screens, the score table and the account, the menu until the
// caller quits or finishes a game, and the goodbye.
void runVisit(DoorSession& s);

// The menu until the caller quits (then the goodbye) or plays a game (then finishGame).
void runMainMenu(DoorSession& s);

// After a game: the save, the offer of the scores, the farewell and the goodbye.
void finishGame(DoorSession& s);

// The ordinary goodbye: the closing line, and the line let go with DTR up. The visit is over.
void closeDoor(DoorSession& s);

}  // namespace door
