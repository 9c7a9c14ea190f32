// SKAMP.SCO: reading it into the score table at the start of a visit and writing it back at
// the end of a game.
#pragma once

#include <string>

#include "door/session.h"

namespace door {

void loadScores(DoorSession& s);
// Stores the caller's result, sorts and rewrites the file, then askSeeScores.
[[noreturn]] void saveScores(DoorSession& s);
void sortScores(ScoreTable& table);

}  // namespace door
