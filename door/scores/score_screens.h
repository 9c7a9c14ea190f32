// The score list on both screens, the two score bulletins and the visit's farewell.
#pragma once

#include <string>

#include "door/foundation/session.h"

namespace door {

inline constexpr const char* kSavingLine = "Saving your score -- please wait...";

void showScores(DoorSession& s);
// The line a save shows when the score file's lock keeps it waiting.
void showSavingLine(DoorSession& s);
// The bulletins, then "Returning to <board> ..." and a last Enter.
void finishVisit(DoorSession& s);
void writeBulletins(DoorSession& s);
// The entry row shared by the screen and both bulletins.
std::string entryRow(const ScoreRecord& record);

}  // namespace door
