// The caller's account for the month: the stored balance of a returning player, or a new entry
// at zero (after a month roll-over when one is due) with the zero-balance notice.
#pragma once

#include "door/session.h"

namespace door {

[[noreturn]] void settleAccount(DoorSession& s);
[[noreturn]] void openNewRecord(DoorSession& s);
void startNewMonth(DoorSession& s);
// The roll-over on any table: slot 1 becomes last month's high scorer, every entry goes.
void rollTableOver(ScoreTable& table);

}  // namespace door
