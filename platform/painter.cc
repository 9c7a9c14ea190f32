// The terminal painter: a copy of the cells last drawn, so each paint sends only what changed,
// and the colour pairs handed out so far.
#include "platform/painter.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "common/code_page_437.h"
#include "platform/curses_library.h"

namespace platform {

namespace {

// The PC palette (black, blue, green, cyan, red, magenta, brown, grey) in curses numbering.
constexpr std::array<short, 8> kCursesColour = {COLOR_BLACK,  COLOR_BLUE, COLOR_GREEN,
                                                COLOR_CYAN,   COLOR_RED,  COLOR_MAGENTA,
                                                COLOR_YELLOW, COLOR_WHITE};

class CursesPainter;
CursesPainter* live = nullptr;  // the painter holding the terminal, for the exit hook

void restoreAtExit();

class CursesPainter : public Painter {
 public:
  CursesPainter(const CursesLibrary& lib, SCREEN* term) : lib_(lib), term_(term) {
    lib_.rawMode();  // Ctrl-C and friends arrive as keys; the programs have their own ways out
    lib_.noEcho();
    lib_.noNewlineMapping();
    lib_.keypadMode(window(), TRUE);
    lib_.noDelay(window(), TRUE);
    lib_.setEscapeDelay(25);
    if (lib_.hasColours() && lib_.startColours() == OK) {
      colours_ = *lib_.colourCount;
      pairs_ = *lib_.pairCount;
    }
    live = this;
    static const bool hooked = (std::atexit(restoreAtExit), true);
    (void)hooked;
  }
  ~CursesPainter() override { close(); }

  void paint(Screen& screen) override {
    if (!term_) return;
    last_ = &screen;
    bool changed = false;
    if (*lib_.lineCount != lines_ || *lib_.columnCount != cols_) {  // a resize: everything again
      lines_ = *lib_.lineCount;
      cols_ = *lib_.columnCount;
      for (auto& row : drawn_) row.fill(std::nullopt);
      lib_.clearOk(window(), TRUE);
      lib_.eraseWindow(window());
      changed = true;
    }
    if (screen.dirty()) {
      for (int r = 1; r <= Screen::kRows && r <= lines_; ++r)
        for (int c = 1; c <= Screen::kCols && c <= cols_; ++c) {
          const Cell& cell = screen.cell(r, c);
          auto& last = drawn_[r - 1][c - 1];
          if (last && *last == cell) continue;
          draw(r, c, cell);
          last = cell;
          changed = true;
        }
    }
    if (changed && tooSmall()) drawSizeNotice();
    const bool visible = screen.cursorVisible();
    const std::pair<int, int> at{screen.cursorRow(), screen.cursorCol()};
    if (visible != cursorShown_ || at != cursorAt_) changed = true;
    if (visible != cursorShown_) {
      lib_.setCursorVisibility(visible ? 1 : 0);
      cursorShown_ = visible;
    }
    cursorAt_ = at;
    if (changed) {
      if (at.first <= lines_ && at.second <= cols_)
        lib_.moveCursor(window(), at.first - 1, at.second - 1);
      lib_.refreshWindow(window());
    }
    for (; bellsRung_ < screen.bellCount(); ++bellsRung_) lib_.ringBell();
    screen.markClean();
  }

  void close() override {
    if (!term_) return;
    if (tooSmall()) redrawRow(lines_);  // the notice gives way to what the row holds
    if (!cursorShown_) lib_.setCursorVisibility(1);
    lib_.refreshWindow(window());
    lib_.endWindows();
    // The door's last words (an error, the time limit, a goodbye) must stay on the sysop's
    // terminal. Leaving an alternate screen takes them away, so the last screen is written
    // once more on the normal one.
    const char* leaveAlternate = capability("rmcup");
    if (leaveAlternate != nullptr && *leaveAlternate != '\0') drawOnNormalScreen();
    lib_.deleteScreen(term_);
    term_ = nullptr;
    if (live == this) live = nullptr;
  }

  // The status bar needs rows 24 and 25 and the screens 80 columns.
  bool tooSmall() const { return lines_ < Screen::kRows || cols_ < Screen::kCols; }

  // On a terminal smaller than the door's screen, its last row says so instead of cutting the
  // screen off without a word.
  void drawSizeNotice() {
    const std::string notice = "This terminal is " + std::to_string(cols_) + "x" +
                               std::to_string(lines_) +
                               ": the door needs 80x25 (its status bar is on rows 24 and 25)";
    lib_.setAttributes(window(), A_REVERSE);
    lib_.moveCursor(window(), lines_ - 1, 0);
    lib_.addText(window(), notice.c_str(), cols_);
    lib_.clearToLineEnd(window());
    lib_.setAttributes(window(), A_NORMAL);
    // The row's cells are drawn again once the terminal is large enough or the door ends.
    if (lines_ >= 1 && lines_ <= Screen::kRows) drawn_[lines_ - 1].fill(std::nullopt);
  }

  void redrawRow(int row) {
    if (row < 1 || row > Screen::kRows || !last_) return;
    for (int c = 1; c <= Screen::kCols && c <= cols_; ++c) {
      draw(row, c, last_->cell(row, c));
      drawn_[row - 1][c - 1] = last_->cell(row, c);
    }
  }

  // The lowest row on the terminal that shows anything but blanks on black, 0 for none.
  int lastUsedRow() const {
    for (int r = std::min(lines_, Screen::kRows); r >= 1; --r)
      for (const auto& cell : drawn_[r - 1])
        if (!isBlank(cell)) return r;
    return 0;
  }

  // The cells last drawn, written with the terminal's own sequences after the terminal has
  // been given back; the terminal's last row stays free for the shell that carries on.
  void drawOnNormalScreen() {
    int rows = std::min(lastUsedRow(), lines_ - 1);
    std::string out;
    auto put = [&out](const char* seq) {
      if (seq != nullptr && seq != reinterpret_cast<const char*>(-1)) out += seq;
    };
    put(capability("clear"));
    int penFg = -1, penBg = -1;  // none set yet
    for (int r = 1; r <= rows; ++r) {
      int end = std::min(cols_, Screen::kCols);
      while (end >= 1 && isBlank(drawn_[r - 1][end - 1])) --end;
      put(format(capability("cup"), r - 1, 0));
      for (int c = 1; c <= end; ++c) {
        const Cell cell = drawn_[r - 1][c - 1].value_or(Cell{});
        if (penFg != cell.fg || penBg != cell.bg) {
          put(capability("sgr0"));
          if (cell.fg >= 16) put(capability("blink"));
          if ((cell.fg & 15) >= 8 && colours_ < 16) put(capability("bold"));
          if (colours_ >= 8) {
            put(format(capability("setaf"), cursesColour(cell.fg & 15)));
            put(format(capability("setab"),
                       cursesColour(colours_ >= 16 ? cell.bg & 15 : cell.bg & 7)));
          }
          penFg = cell.fg;
          penBg = cell.bg;
        }
        char bytes[MB_LEN_MAX];
        std::mbstate_t state{};
        const std::size_t n =
            std::wcrtomb(bytes, static_cast<wchar_t>(common::cp437Glyph(cell.ch)), &state);
        out.append(n == static_cast<std::size_t>(-1) ? "?" : std::string(bytes, n));
      }
      put(capability("sgr0"));
      penFg = penBg = -1;
    }
    put(format(capability("cup"), rows, 0));
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
  }

  static bool isBlank(const std::optional<Cell>& cell) {
    return !cell || ((cell->ch == ' ' || cell->ch == 0) && cell->bg == 0);
  }

  int cursesColour(int pc) const {
    const int base = kCursesColour[pc & 7];
    return pc >= 8 && colours_ >= 16 ? base + 8 : base;
  }

  void draw(int row, int col, const Cell& cell) {
    attr_t attrs = cell.fg >= 16 ? A_BLINK : A_NORMAL;
    const int fg = cell.fg & 15;
    const int bg = cell.bg & 15;
    if (fg >= 8 && colours_ < 16) attrs |= A_BOLD;
    wchar_t text[2] = {static_cast<wchar_t>(common::cp437Glyph(cell.ch)), L'\0'};
    cchar_t cc;
    lib_.makeWideCell(&cc, text, attrs, pairFor(fg, bg), nullptr);
    // The bottom right corner reports an error for the cursor it cannot advance; it is drawn.
    if (lib_.moveCursor(window(), row - 1, col - 1) != ERR) lib_.addWideCell(window(), &cc);
  }

  // Pairs are handed out as colours first appear; the programs use only a few.
  short pairFor(int fg, int bg) {
    if (colours_ < 8) return 0;
    auto key = std::make_pair(fg, bg);
    if (auto it = pairNumbers_.find(key); it != pairNumbers_.end()) return it->second;
    const int next = static_cast<int>(pairNumbers_.size()) + 1;
    if (next >= pairs_ || next > 32767) return 0;
    auto colour = [this](int pc) -> short {
      short base = kCursesColour[pc & 7];
      return (pc >= 8 && colours_ >= 16) ? static_cast<short>(base + 8) : base;
    };
    // Only 8 backgrounds without a 16-colour terminal: a bright background shows dark.
    lib_.initPair(static_cast<short>(next), colour(fg),
                  colours_ >= 16 ? colour(bg) : colour(bg & 7));
    pairNumbers_[key] = static_cast<short>(next);
    return static_cast<short>(next);
  }

  // The terminal's string capability (nullptr when it has none).
  const char* capability(const char* name) const {
    const char* value = lib_.stringCapability(name);
    return value == reinterpret_cast<const char*>(-1) ? nullptr : value;
  }
  const char* format(const char* capability, int a, int b = 0) const {
    return capability ? lib_.formatCapability(capability, a, b) : nullptr;
  }
  WINDOW* window() const { return *lib_.standardScreen; }

  const CursesLibrary& lib_;
  SCREEN* term_;
  int colours_ = 0;
  int pairs_ = 0;
  int lines_ = -1, cols_ = -1;
  std::array<std::array<std::optional<Cell>, Screen::kCols>, Screen::kRows> drawn_{};
  std::map<std::pair<int, int>, short> pairNumbers_;
  bool cursorShown_ = true;
  std::pair<int, int> cursorAt_{0, 0};
  int bellsRung_ = 0;
  const Screen* last_ = nullptr;  // the screen last painted, for the final redraw
};

// Programs leave through exit() from deep inside; the terminal must not stay in raw mode.
void restoreAtExit() {
  if (live) live->close();
}

}  // namespace

bool terminalHeld() {
  return live != nullptr;
}

std::unique_ptr<Painter> Painter::openTerminal() {
  if (!isatty(STDOUT_FILENO) || !isatty(STDIN_FILENO)) return nullptr;
  std::string why;
  const CursesLibrary* lib = cursesLibrary(&why);
  if (!lib) {
    // Standard error is the sysop's terminal here: the one place to say why it stays blank.
    std::fprintf(stderr, "%s: no screen for the sysop: %s\n", program_invocation_short_name,
                 why.c_str());
    return nullptr;
  }
  std::setlocale(LC_ALL, "");
  // newterm, unlike initscr, returns instead of ending the program on an unknown terminal.
  SCREEN* term = lib->newTerminal(nullptr, stdout, stdin);
  if (!term) return nullptr;
  return std::make_unique<CursesPainter>(*lib, term);
}

}  // namespace platform
