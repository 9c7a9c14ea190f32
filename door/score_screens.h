// The score list on both screens, the two score bulletins and the visit's farewell.
#pragma once

#include <string>

#include "door/session.h"

namespace door {

enum class ScoresForm { Menu, EndOfVisit };
// Menu form returns (the menu is drawn again); the end-of-visit form goes on to finishVisit.
void showScores(DoorSession& s, ScoresForm form);
[[noreturn]] void finishVisit(DoorSession& s);
void writeBulletins(DoorSession& s);
// The entry row shared by the screen and both bulletins.
std::string entryRow(const ScoreRecord& record);

}  // namespace door
