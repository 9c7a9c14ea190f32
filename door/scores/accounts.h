// The caller's account for the month: the stored balance of a returning player, or a new entry
// at zero (after a month roll-over when one is due) with the zero-balance notice.
#pragma once

#include "door/foundation/session.h"

namespace door {

void settleAccount(DoorSession& s);
void openNewRecord(DoorSession& s);
void startNewMonth(DoorSession& s);

}  // namespace door
