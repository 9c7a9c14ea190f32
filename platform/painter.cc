// The code page 437 table and the terminal painter (drawing is still to come: for now no
// terminal is taken over and the console stays headless).
#include "platform/painter.h"

namespace platform {

char32_t cp437ToUnicode(unsigned char b) {
  return b < 128 ? (b == 0 ? U' ' : b) : U'?';
}

std::unique_ptr<Painter> Painter::openTerminal() {
  return nullptr;
}

}  // namespace platform
