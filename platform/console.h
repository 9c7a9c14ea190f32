// The local console: the screen model, the painter that shows it when there is a terminal,
// and the keyboard. Both programs reach the sysop only through this.
#pragma once

#include <memory>

#include "platform/keyboard.h"
#include "platform/painter.h"
#include "platform/screen.h"

namespace platform {

struct Console {
  Screen screen;
  Keyboard keyboard = Keyboard::none();
  std::unique_ptr<Painter> painter;  // null when headless

  // The terminal when standard output is one (painter and ncurses keyboard), otherwise
  // headless with raw keys from standard input.
  static std::unique_ptr<Console> openLocal();
  // Headless, keys from fd (-1 for none): for tests and scripted runs.
  static std::unique_ptr<Console> headless(int keyFd);

  Console() = default;
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;
  // The terminal is given back showing the last screen: what the program wrote just before it
  // ended (an error, the time limit, a goodbye) stays for the sysop to read.
  ~Console() {
    if (painter) {
      present();
      painter->close();
    }
  }

  // Shows the model on the terminal, if any. Called before every wait.
  void present() {
    if (painter) painter->paint(screen);
  }
};

}  // namespace platform
