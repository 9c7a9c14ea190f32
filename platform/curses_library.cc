// Loading ncursesw at run time: dlopen pulls in its terminfo library too, and every symbol the
// table names must be there, or the library counts as missing.
#include "platform/curses_library.h"

#include <dlfcn.h>

#include <type_traits>

namespace platform {

namespace {

constexpr const char* kLibrary = "libncursesw.so.6";

struct Loaded {
  bool ok = false;
  std::string why;
  CursesLibrary table{};
};

Loaded load() {
  Loaded result;
  void* handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* error = dlerror();
    result.why = error ? error : kLibrary;
    return result;
  }
  bool missing = false;
  auto find = [&](auto& slot, const char* name) {
    void* symbol = dlsym(handle, name);
    if (!symbol) {
      if (!missing) result.why = std::string(kLibrary) + " lacks " + name;
      missing = true;
    }
    slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(symbol);
  };
  CursesLibrary& t = result.table;
  find(t.standardScreen, "stdscr");
  find(t.lineCount, "LINES");
  find(t.columnCount, "COLS");
  find(t.colourCount, "COLORS");
  find(t.pairCount, "COLOR_PAIRS");
  find(t.newTerminal, "newterm");
  find(t.deleteScreen, "delscreen");
  find(t.endWindows, "endwin");
  find(t.rawMode, "raw");
  find(t.noEcho, "noecho");
  find(t.noNewlineMapping, "nonl");
  find(t.keypadMode, "keypad");
  find(t.noDelay, "nodelay");
  find(t.setEscapeDelay, "set_escdelay");
  find(t.hasColours, "has_colors");
  find(t.startColours, "start_color");
  find(t.initPair, "init_pair");
  find(t.clearOk, "clearok");
  find(t.eraseWindow, "werase");
  find(t.moveCursor, "wmove");
  find(t.refreshWindow, "wrefresh");
  find(t.setCursorVisibility, "curs_set");
  find(t.ringBell, "beep");
  find(t.setAttributes, "wattrset");
  find(t.addText, "waddnstr");
  find(t.clearToLineEnd, "wclrtoeol");
  find(t.makeWideCell, "setcchar");
  find(t.addWideCell, "wadd_wch");
  find(t.readWideKey, "wget_wch");
  find(t.stringCapability, "tigetstr");
  find(t.formatCapability, "tiparm");
  result.ok = !missing;
  // The library stays loaded for the life of the program, as a linked one would.
  return result;
}

}  // namespace

const CursesLibrary* cursesLibrary(std::string* why) {
  static const Loaded loaded = load();
  if (why) *why = loaded.why;
  return loaded.ok ? &loaded.table : nullptr;
}

}  // namespace platform
