// The set-up program: asks the sysop about the board and writes SKAMP.CFG and the batch file
// in the current directory. Stops with a report on stderr and status 1 when a file cannot be
// written or the keys run out.
#include <cstdio>
#include <exception>
#include <memory>

#include "platform/clock.h"
#include "platform/console.h"
#include "setup/dialogue.h"

int main() {
  std::unique_ptr<platform::Console> console = platform::Console::openLocal();
  platform::SystemClock clock;
  setup::SetupContext ctx{*console, clock, ".", {}};
  try {
    setup::runSetup(ctx);
  } catch (const std::exception& e) {
    console.reset();  // give the terminal back before reporting
    std::fprintf(stderr, "setup: %s\n", e.what());
    return 1;
  }
  console->present();
  console.reset();
  return 0;
}
