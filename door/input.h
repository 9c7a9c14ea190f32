// Line input from the caller and the local keyboard, with echo, editing, type-ahead split on
// ";", the five-minute time-out and the carrier watch.
#pragma once

#include "door/session.h"

namespace door {

void readLine(DoorSession& s);
void checkCarrier(DoorSession& s);

}  // namespace door
