// What the door tells the sysop and never the caller: a failure's report, a warning about how
// the door is installed. Standard error is often the caller's terminal (a board's --stdio) or
// the terminal the console paints, so this decides where a line may go.
#pragma once

#include <optional>
#include <string>

#include "door/foundation/session.h"
#include "platform/failure.h"

namespace door {

// Writes a line to standard error unless that is the caller's line; on the console's terminal
// it waits until the console has let go. False when standard error could not take it (it is
// the caller's, or the session has no diagnostics).
bool tellOnStandardError(DoorSession& s, const std::string& line);

// Standard error when it may take the line, the system log otherwise: never lost, never the
// caller's.
void tellOperator(DoorSession& s, const std::string& line);

// A file put in place whose directory could not be synced afterwards: not a failure of the
// save, but the sysop hears of it, as a crash before the disk has it could bring the old file
// back. Nothing when there was no failure.
void tellIfUnsynced(DoorSession& s, const std::optional<platform::PlatformError>& failure);

// Once per start: a door directory that users other than its owner may write (group or others,
// without the sticky bit) lets any of them plant a pending score record, and with it the
// month's lead.
void warnOfSharedDirectory(DoorSession& s);

}  // namespace door
