// Letting go of the caller's line.
#include "door/foundation/exits.h"

namespace door {

void releaseLine(DoorSession& s) {
  if (!s.line) return;
  // The line is opened without hang-up on close, so raising DTR before letting go leaves the
  // modem holding the caller for the board.
  try {
    s.line->raiseDtr();
  } catch (const platform::PlatformError&) {
  }
  s.line->release();
  s.line.reset();
}

void endProgram(DoorSession& s) {
  releaseLine(s);
  throw DoorEnd{};
}

}  // namespace door
