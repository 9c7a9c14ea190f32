// ncursesw, loaded only when there is a terminal to paint. Most doors run with no sysop
// terminal (a board's node, standard I/O, a socket): mapping ncursesw and its terminfo library
// into each of them would cost a quarter of a megabyte of resident memory per door for nothing.
// The painter and the terminal keyboard reach ncursesw through this table instead of linking it.
// Include this instead of <curses.h>; the library's function-like macros are left out.
#pragma once

#ifndef NCURSES_NOMACROS
#define NCURSES_NOMACROS
#endif
#include <curses.h>

#include <string>

namespace platform {

struct CursesLibrary {
  // The library's variables.
  WINDOW** standardScreen;  // stdscr
  int* lineCount;           // LINES
  int* columnCount;         // COLS
  int* colourCount;         // COLORS
  int* pairCount;           // COLOR_PAIRS

  // Its functions, each named after what it does (the library's own name after it).
  decltype(&::newterm) newTerminal;           // newterm
  decltype(&::delscreen) deleteScreen;        // delscreen
  decltype(&::endwin) endWindows;             // endwin
  decltype(&::raw) rawMode;                   // raw
  decltype(&::noecho) noEcho;                 // noecho
  decltype(&::nonl) noNewlineMapping;         // nonl
  decltype(&::keypad) keypadMode;             // keypad
  decltype(&::nodelay) noDelay;               // nodelay
  decltype(&::set_escdelay) setEscapeDelay;   // set_escdelay
  decltype(&::has_colors) hasColours;         // has_colors
  decltype(&::start_color) startColours;      // start_color
  decltype(&::init_pair) initPair;            // init_pair
  decltype(&::clearok) clearOk;               // clearok
  decltype(&::werase) eraseWindow;            // werase
  decltype(&::wmove) moveCursor;              // wmove
  decltype(&::wrefresh) refreshWindow;        // wrefresh
  decltype(&::curs_set) setCursorVisibility;  // curs_set
  decltype(&::beep) ringBell;                 // beep
  decltype(&::wattrset) setAttributes;        // wattrset
  decltype(&::waddnstr) addText;              // waddnstr
  decltype(&::wclrtoeol) clearToLineEnd;      // wclrtoeol
  decltype(&::setcchar) makeWideCell;         // setcchar
  decltype(&::wadd_wch) addWideCell;          // wadd_wch
  decltype(&::wget_wch) readWideKey;          // wget_wch
  decltype(&::tigetstr) stringCapability;     // tigetstr
  decltype(&::tiparm) formatCapability;       // tiparm
};

// The library, loaded on the first call; nullptr when it cannot be loaded, with the reason in
// *why when why is given.
const CursesLibrary* cursesLibrary(std::string* why = nullptr);

}  // namespace platform
