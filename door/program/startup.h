// Start-up: everything before the first screen. The command line is a configuration file name
// (upper-cased, as a DOS program gets it), LOCAL, or empty; the configuration names the drop
// file, the drop file the caller and their line.
#pragma once

#include <string>

#include "door/foundation/session.h"

namespace door {

// The steps of start-up up to and including the time budget. Failures throw DoorFailure at the
// step's location.
void startSession(DoorSession& s, const std::string& argument);

}  // namespace door
