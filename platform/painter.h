// Shows a Screen on the sysop's terminal through ncursesw: every cell through the code page
// 437 table, 16 colours and blink, the cursor, and the bell. Only exists while standard
// output is a terminal; without one the console is headless.
#pragma once

#include <memory>

#include "platform/screen.h"

namespace platform {

// True while a painter holds the terminal: the terminal keyboard reads only then.
bool terminalHeld();

class Painter {
 public:
  // Takes over the terminal on standard input/output; nullptr when stdout is not a terminal.
  static std::unique_ptr<Painter> openTerminal();
  virtual ~Painter() = default;
  // Draws what changed since the last call and sounds new bells.
  virtual void paint(Screen& screen) = 0;
  // Gives the terminal back as it was (also done by the destructor).
  virtual void close() = 0;
};

}  // namespace platform
