// The instructions viewer: where its own pause and the output line's pause come for local and
// remote page lengths, N at one pause, an empty file, and a missing one.
#include "door/instructions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/input.h"
#include "door/session.h"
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
  readLine(h.s);
  EXPECT_EQ(h.s.inputLine, "END");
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

}  // namespace
}  // namespace door
