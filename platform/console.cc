// The local console: which of terminal, headless-with-keys or no keyboard at all the program
// gets, decided once from what standard input and output are.
#include "platform/console.h"

#include <fcntl.h>
#include <unistd.h>

namespace platform {

std::unique_ptr<Console> Console::openLocal() {
  auto console = std::make_unique<Console>();
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
    console->painter = Painter::openTerminal();
    if (console->painter) {
      console->keyboard = Keyboard::terminal();
      return console;
    }
  }
  // A closed standard input gives no keyboard rather than a descriptor that is not ours.
  if (fcntl(STDIN_FILENO, F_GETFD) != -1) console->keyboard = Keyboard::rawFd(STDIN_FILENO);
  return console;
}

std::unique_ptr<Console> Console::headless(int keyFd) {
  auto console = std::make_unique<Console>();
  console->keyboard = keyFd >= 0 ? Keyboard::rawFd(keyFd) : Keyboard::none();
  return console;
}

}  // namespace platform
