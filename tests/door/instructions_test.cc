// The instructions viewer: where its own pause and the output line's pause come for local and
// remote page lengths, N at one pause, an empty file, a missing one, and where the shipped
// SKAMP.TXT ends on the caller's and the sysop's screens.
#include "door/screens/instructions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "door/foundation/session.h"
#include "door/terminal/input.h"
#include "tests/door/door_harness.h"

namespace door {
namespace {

using testing::DoorHarness;
using testing::screenRow;
using testing::VisitOptions;

// "Line 01" to "Line nn", CR LF after each.
std::string numberedLines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    text += (i < 10 ? "Line 0" : "Line ") + std::to_string(i) + "\r\n";
  }
  return text;
}

// The number of the file line shown last before each More prompt.
std::vector<int> pausesAfter(const std::string& seen) {
  std::vector<int> pauses;
  for (std::size_t at = seen.find("More: ("); at != std::string::npos;
       at = seen.find("More: (", at + 1)) {
    const std::size_t line = seen.rfind("Line ", at);
    pauses.push_back(line == std::string::npos ? 0 : std::stoi(seen.substr(line + 5, 2)));
  }
  return pauses;
}

struct PagingCase {
  const char* what;
  const char* screenLength;
  int lines;
  const char* answers;  // one per pause
  std::vector<int> pauses;
};

TEST(ShowInstructions, WhereACallerIsAskedToGoOn) {
  const PagingCase cases[] = {
      {"no page length: the viewer's own pause", "", 40, "\r\r", {18, 36}},
      {"page length 24: the output line's pause every 11", "24", 30, "\r\r", {11, 22}},
      {"page length 25: the count never hits 23", "25", 40, "\r\r", {18, 36}},
      {"N at the viewer's pause does not stop the next", "", 40, "N\r\r", {18, 36}},
      // Its count is reset silently every 11 lines, so the viewer's own never comes either.
      {"N at the output line's pause silences the rest", "24", 30, "N\r", {11}},
  };
  for (const PagingCase& c : cases) {
    SCOPED_TRACE(c.what);
    DoorHarness h;
    h.writeFile("SKAMP.TXT", numberedLines(c.lines));
    VisitOptions o;
    o.colour = false;
    o.screenLength = c.screenLength;
    h.startCaller(o);
    h.caller.type(std::string(c.answers) + "\r");  // and Enter at the end
    EXPECT_FALSE(h.endsProgram([&] { showInstructions(h.s); }));
    const std::string seen = h.caller.received();
    EXPECT_EQ(pausesAfter(seen), c.pauses);
    EXPECT_NE(seen.find(numberedLines(c.lines).substr(c.lines * 9 - 9) + "\x1b[22;1HPress ["),
              std::string::npos);
  }
}

TEST(ShowInstructions, LocallyOnlyAfterLines18And36) {
  DoorHarness h;
  h.writeFile("SKAMP.TXT", numberedLines(40));
  h.startLocal();
  // Two pauses and the Enter at the end; the next line read must be the word left over.
  h.pressKeys("\r\r\rEND\r");
  EXPECT_FALSE(h.endsProgram([&] { showInstructions(h.s); }));
  int more = 0;
  for (int row = 1; row <= 23; ++row)
    if (screenRow(h.s, row).rfind("More: (Enter) or (C)ontinue, or (N)onstop? ", 0) == 0)
      more = row;
  ASSERT_GT(more, 2);
  EXPECT_EQ(screenRow(h.s, more - 2).substr(0, 8), "Line 36 ");
  EXPECT_EQ(screenRow(h.s, more + 1).substr(0, 8), "Line 37 ");
  EXPECT_EQ(ask(h.s), "END");
}

TEST(ShowInstructions, AnEmptyFileShowsOnlyTheEnterPrompt) {
  DoorHarness h;
  h.writeFile("SKAMP.TXT", "");
  h.startLocal();
  h.pressKeys("\r");
  EXPECT_FALSE(h.endsProgram([&] { showInstructions(h.s); }));
  for (int row = 2; row <= 21; ++row) EXPECT_EQ(screenRow(h.s, row), std::string(80, ' ')) << row;
  EXPECT_EQ(screenRow(h.s, 22).substr(0, 28), "Press [ENTER] to continue...");
  EXPECT_NE(screenRow(h.s, 24).find("SysOp"), std::string::npos);
}

TEST(ShowInstructions, LinesKeepTheirTextAndColour) {
  DoorHarness h;
  const std::string wide(100, 'w');
  h.writeFile("SKAMP.TXT", "\xB0 keypad \xB1\r\n" + wide + "\r\n");
  h.startCaller();
  h.caller.type("\r");
  showInstructions(h.s);
  // Sent whole, in bright white; the terminal wraps it.
  EXPECT_NE(
      h.caller.received().find("\x1b[1;37;40m\xB0 keypad \xB1\r\n\x1b[1;37;40m" + wide + "\r\n"),
      std::string::npos);
  EXPECT_EQ(h.s.console->screen.cell(1, 1).ch, 0xB0);  // the status bar leaves the cursor home
  EXPECT_EQ(h.s.console->screen.cell(1, 1).fg, 15);
}

TEST(ShowInstructions, AMissingFileEndsTheVisitThroughTheErrorTrap) {
  DoorHarness h;
  h.writeFile("SKAMP.SCO", "\"\",0\r\n");
  // Logo, title, the zero-balance notice, then entry 3 of the menu.
  h.pressKeys("\r\r\r3\r");
  h.runProgram("LOCAL");
  EXPECT_EQ(h.readFile("DPERR.LOG"),
            "ScamperQuarryChaser! ERROR 53 \r\nat line 300 on 03-14-1991 at 10:00:00\r\n");
  std::string screen;
  for (int row = 1; row <= 23; ++row) screen += screenRow(h.s, row);
  EXPECT_NE(screen.find("File not found"), std::string::npos);
  EXPECT_NE(screen.find("Error  53 in line  300"), std::string::npos);
}

// The caller's terminal as far as the viewer drives it: text, carriage return, line feed that
// scrolls at the bottom row, form feed, backspace, and the cursor and erase sequences; colours
// change nothing here.
class CallerScreen {
 public:
  explicit CallerScreen(int rows) : rows_(rows, blankRow()) {}

  void feed(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const unsigned char b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1B && i + 1 < bytes.size() && bytes[i + 1] == '[') {
        std::size_t end = i + 2;
        while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7E)) ++end;
        if (end == bytes.size()) return;
        sequence(bytes.substr(i + 2, end - i - 2), bytes[end]);
        i = end;
      } else if (b == '\r') {
        col_ = 0;
      } else if (b == '\n') {
        lineFeed();
      } else if (b == '\f') {
        clear();
      } else if (b == '\b') {
        if (col_ > 0) --col_;
      } else if (b >= 0x20) {
        if (col_ == 80) {
          col_ = 0;
          lineFeed();
        }
        rows_[row_][col_++] = static_cast<char>(b);
      }
    }
  }

  // Rows from 1, each 80 characters.
  const std::vector<std::string>& rows() const { return rows_; }

 private:
  static std::string blankRow() { return std::string(80, ' '); }

  void clear() {
    for (std::string& r : rows_) r = blankRow();
    row_ = col_ = 0;
  }

  void lineFeed() {
    if (row_ + 1 < static_cast<int>(rows_.size())) {
      ++row_;
      return;
    }
    rows_.erase(rows_.begin());
    rows_.push_back(blankRow());
  }

  void sequence(const std::string& params, char final) {
    std::vector<int> n;
    std::stringstream in(params);
    for (std::string part; std::getline(in, part, ';');) n.push_back(std::atoi(part.c_str()));
    auto param = [&](std::size_t i) { return i < n.size() && n[i] > 0 ? n[i] : 1; };
    if (final == 'H' || final == 'f') {
      row_ = std::min(param(0), static_cast<int>(rows_.size())) - 1;
      col_ = std::min(param(1), 80) - 1;
    } else if (final == 'J') {
      clear();
    } else if (final == 'K') {
      std::fill(rows_[row_].begin() + col_, rows_[row_].end(), ' ');
    }
  }

  std::vector<std::string> rows_;
  int row_ = 0, col_ = 0;
};

std::string shippedInstructions() {
  std::ifstream in(std::string(SKAMP_SOURCE_DIR) + "/dist/SKAMP.TXT", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The file's last line that holds more than blanks.
std::string lastTextLine(const std::string& text) {
  std::string last;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(' ') != std::string::npos) last = line;
  }
  return last;
}

// Row 22 holds the Enter prompt and nothing else, and the last line of text is still whole on
// a row above it: the prompt covered no text.
void expectPromptBelowTheText(const std::vector<std::string>& rows, const std::string& lastText) {
  ASSERT_GE(rows.size(), 22u);
  std::string prompt = "Press [ENTER] to continue...";
  prompt.resize(80, ' ');
  EXPECT_EQ(rows[21], prompt);
  std::string text = lastText;
  text.resize(80, ' ');
  int at = 0;
  for (int row = 1; row <= 21; ++row)
    if (rows[row - 1] == text) at = row;
  EXPECT_GT(at, 0) << "\"" << lastText << "\" is not above the prompt";
}

TEST(ShowInstructions, TheShippedFileEndsAboveTheEnterPrompt) {
  const std::string shipped = shippedInstructions();
  ASSERT_FALSE(shipped.empty()) << "dist/SKAMP.TXT is missing";
  const std::string lastText = lastTextLine(shipped);
  struct ScreenCase {
    const char* what;
    const char* screenLength;  // nullptr for LOCAL
    int callerRows;
  };
  const ScreenCase cases[] = {
      {"the local console: the text window scrolls within rows 1-23", nullptr, 0},
      {"a 24-line caller: the output line's pause every 11 lines", "24", 24},
      {"a 25-line caller: the viewer's pause every 18 lines", "25", 25},
  };
  for (const ScreenCase& c : cases) {
    SCOPED_TRACE(c.what);
    DoorHarness h;
    h.writeFile("SKAMP.TXT", shipped);
    // Enter at every pause and at the end; what is left over is never read.
    const std::string enters(12, '\r');
    if (c.screenLength == nullptr) {
      h.startLocal();
      h.pressKeys(enters);
    } else {
      VisitOptions o;
      o.screenLength = c.screenLength;
      h.startCaller(o);
      h.caller.clearReceived();
      h.caller.type(enters);
    }
    EXPECT_FALSE(h.endsProgram([&] { showInstructions(h.s); }));

    std::vector<std::string> sysop;
    for (int row = 1; row <= 23; ++row) sysop.push_back(screenRow(h.s, row));
    expectPromptBelowTheText(sysop, lastText);
    if (c.callerRows > 0) {
      CallerScreen caller(c.callerRows);
      caller.feed(h.caller.received());
      expectPromptBelowTheText(caller.rows(), lastText);
    }
  }
}

}  // namespace
}  // namespace door
