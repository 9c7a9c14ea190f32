// Start-up as the sysop and the caller meet it: a LOCAL test, a COM0: drop file, the connect
// and locked speeds, the line settings, the colour mode, a missing minutes line and an empty
// command line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "door/foundation/session.h"
#include "door/terminal/colour.h"
#include "door/terminal/output.h"
#include "door/terminal/status_bar.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "tests/door/door_harness.h"

namespace door {
namespace {

using testing::DoorHarness;
using testing::screenRow;
using testing::VisitOptions;

const std::string kEsc = "\x1b";
constexpr long kTenOClock = 36000;

// Writes the visit's files, then replaces DOOR.SYS line n (1-based) for each change; a line
// number past the end drops every line from there on.
void writeDropFile(DoorHarness& h, const std::vector<std::pair<int, std::string>>& changes,
                   const VisitOptions& options = {}) {
  h.writeVisitFiles(options);
  std::vector<std::string> lines = platform::readLines("DOOR.SYS");
  for (const auto& [n, text] : changes) lines.at(n - 1) = text;
  h.writeFile("DOOR.SYS", platform::crlfLines(lines));
}

void writeShortDropFile(DoorHarness& h, int lineCount) {
  h.writeVisitFiles();
  std::vector<std::string> lines = platform::readLines("DOOR.SYS");
  lines.resize(lineCount);
  h.writeFile("DOOR.SYS", platform::crlfLines(lines));
}

int rowWith(const DoorSession& s, const std::string& text) {
  for (int row = 1; row <= 25; ++row)
    if (screenRow(s, row).find(text) != std::string::npos) return row;
  return 0;
}

// The speed the caller's pseudo-terminal was set to, read through a descriptor of our own.
speed_t lineSpeed(DoorHarness& h) {
  const int fd = open(h.caller.devicePath().c_str(), O_RDWR | O_NOCTTY);
  termios t{};
  const bool ok = fd >= 0 && tcgetattr(fd, &t) == 0;
  if (fd >= 0) close(fd);
  return ok ? cfgetospeed(&t) : B0;
}

TEST(StartUp, LocalNeedsNoFilesAndNoLine) {
  DoorHarness h;
  h.startLocal();  // the door directory is empty: nothing may be read
  EXPECT_TRUE(h.s.localMode);
  EXPECT_EQ(h.s.callerName, "SysOp");
  EXPECT_EQ(h.s.speedText, "Local");
  EXPECT_EQ(h.s.config.bbsName, "Your Computer");
  EXPECT_EQ(h.s.config.bbsType, "2");
  EXPECT_EQ(h.s.sessionStart, kTenOClock);
  EXPECT_EQ(h.s.sessionEnd - h.s.sessionStart, 59880);
  EXPECT_TRUE(h.s.ansiColour);
  EXPECT_EQ(colourSequence(h.s, Colour::Blue), kEsc + "[0;34;40m");
  EXPECT_EQ(colourSequence(h.s, Colour::BlueOnWhite), kEsc + "[0;34;47m");
  EXPECT_FALSE(h.s.console->keyboard.trapped(platform::keys::F7));
  EXPECT_TRUE(h.s.console->keyboard.trapped(platform::keys::F10));
  EXPECT_EQ(h.s.line, nullptr);
  EXPECT_FALSE(h.fileExists("DPERR.LOG"));
  statusBar(h.s);
  EXPECT_EQ(screenRow(h.s, 24).substr(59, 7), "(Local)");
}

TEST(StartUp, CallerOnTheLine) {
  DoorHarness h;
  h.startCaller();
  EXPECT_FALSE(h.s.localMode);
  EXPECT_EQ(h.s.callerName, "Ann Caller");
  EXPECT_EQ(h.s.speedText, "2400");
  EXPECT_NE(h.s.line, nullptr);
  EXPECT_TRUE(h.s.console->keyboard.trapped(platform::keys::F7));
  EXPECT_TRUE(h.s.console->keyboard.trapped(platform::keys::F10));
  EXPECT_EQ(h.s.sessionEnd - h.s.sessionStart, 59 * 60);
}

// COM0: is a local session, but the name and the minutes come from the drop file and the caller
// gets no colour tables.
TEST(StartUp, Com0IsALocalSessionFromTheDropFile) {
  DoorHarness h;
  writeDropFile(h, {{1, "COM0:"}, {19, "30"}});
  startSession(h.s, "SKAMP.CFG");
  EXPECT_TRUE(h.s.localMode);
  EXPECT_EQ(h.s.portName, "COM0:");
  EXPECT_EQ(h.s.speedText, "Local");
  EXPECT_EQ(h.s.callerName, "Ann Caller");
  EXPECT_EQ(h.s.sessionEnd - h.s.sessionStart, 29 * 60);
  EXPECT_FALSE(h.s.ansiColour);
  for (int k = 0; k < kColourCount; ++k) EXPECT_EQ(colourSequence(h.s, Colour(k)), "");
  EXPECT_FALSE(h.s.console->keyboard.trapped(platform::keys::F7));
  EXPECT_TRUE(h.s.console->keyboard.trapped(platform::keys::F10));
  EXPECT_EQ(h.s.line, nullptr);
}

TEST(StartUp, ConnectSpeedFromLineTwo) {
  const struct {
    std::string line2, speedText;
  } cases[] = {{"2400", "2400"}, {"300", "300"},     {"1200", "1200"},
               {"9600", "9600"}, {"19200", "19200"}, {"14400", ""},
               {"", ""},         {"38400", ""},      {"9600 ", "9600"}};
  for (const auto& c : cases) {
    SCOPED_TRACE("line 2 \"" + c.line2 + "\"");
    DoorHarness h;
    writeDropFile(h, {{2, c.line2}});
    startSession(h.s, "SKAMP.CFG");
    EXPECT_EQ(h.s.portSpeedText, c.speedText);
    EXPECT_EQ(h.s.speedText, c.speedText);
    EXPECT_NE(h.s.line, nullptr);
    statusBar(h.s);
    EXPECT_EQ(screenRow(h.s, 24).substr(59, c.speedText.size() + 2), "(" + c.speedText + ")");
  }
}

// "NO" in any case follows the connect speed; a locked speed opens the port at that speed
// while the status bar still shows the connect speed. The speed is the terminal's own setting,
// so the caller is on a pseudo-terminal.
TEST(StartUp, LockedSpeedSetsThePortSpeed) {
  const struct {
    std::string locked, connect;
    speed_t portSpeed;
    std::string lockedAfter;
  } cases[] = {
      {"NO", "2400", B2400, "2400"},
      {"no", "9600", B9600, "9600"},
      {"19200", "2400", B19200, "19200"},
      {"1200", "19200", B1200, "1200"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locked + " / " + c.connect);
    DoorHarness h(testing::CallerKind::Pty);
    VisitOptions options;
    options.lockedSpeed = c.locked;
    options.connectSpeed = c.connect;
    h.startCaller(options);
    EXPECT_EQ(lineSpeed(h), c.portSpeed);
    EXPECT_EQ(h.s.config.lockedSpeed, c.lockedAfter);
    EXPECT_EQ(h.s.speedText, c.connect);
  }
}

TEST(StartUp, LineSettingsFromLineThree) {
  const struct {
    std::string line3, settings;
  } cases[] = {{"7", ",E,7,1,CS,DS,CD"}, {"8", ",N,8,1,CS,DS,CD"}, {"", ""}, {"7 ", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE("line 3 \"" + c.line3 + "\"");
    DoorHarness h;
    VisitOptions options;
    options.dataBits = c.line3;
    h.startCaller(options);
    EXPECT_EQ(h.s.lineSettings, c.settings);
    EXPECT_NE(h.s.line, nullptr);
  }
}

// Only "GR" gives colour; anything else leaves the caller without a single escape sequence.
TEST(StartUp, ColourModeFromLineTwenty) {
  const struct {
    std::string line20;
    bool colour;
  } cases[] = {{"GR", true}, {"NG", false}, {"7E", false}, {"", false}, {"gr", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE("line 20 \"" + c.line20 + "\"");
    DoorHarness h;
    writeDropFile(h, {{20, c.line20}});
    startSession(h.s, "SKAMP.CFG");
    EXPECT_EQ(h.s.ansiColour, c.colour);
    EXPECT_EQ(colourSequence(h.s, Colour::BrightWhite), c.colour ? kEsc + "[1;37;40m" : "");
    h.caller.clearReceived();
    statusBar(h.s);
    EXPECT_EQ(h.caller.received().find('\x1b') != std::string::npos, c.colour);
  }
}

// No minutes (or none left): the first line the door sends ends the call.
TEST(StartUp, MissingMinutesEndTheCallAtTheFirstLine) {
  const struct {
    std::string name;
    int lines;  // the drop file cut after this many lines, or 0 for line 19 "0"
    std::string red;
  } cases[] = {{"no line 19 (nor 20: plain)", 18, ""}, {"line 19 \"0\"", 0, kEsc + "[1;31;40m"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DoorHarness h;
    if (c.lines > 0)
      writeShortDropFile(h, c.lines);
    else
      writeDropFile(h, {{19, "0"}});
    h.runProgram();
    EXPECT_EQ(h.s.sessionEnd, h.s.sessionStart - 60);
    EXPECT_EQ(h.caller.received(), "\x0c\r\n" + c.red + "TIME LIMIT EXCEEDED!\r");
    EXPECT_EQ(h.s.line, nullptr);
    EXPECT_GT(rowWith(h.s, "TIME LIMIT EXCEEDED!"), 0);
  }
}

// Line 19 is minutes as the board writes them: a fraction gives its seconds (rounded, halves to
// even), and a number too large for any clock is a budget that simply never runs out.
TEST(StartUp, TimeBudgetFromAnyMinutesLine) {
  const std::string huge = "1" + std::string(30, '0');
  const struct {
    std::string minutes;
    long seconds;  // sessionEnd - sessionStart
  } cases[] = {
      {"45", 2640}, {"45.5", 2670},       {"0.01", -59},         {"0.075", -56},
      {"-3", -240}, {"30 minutes", 1740}, {huge, 1000000000000}, {"-" + huge, -1000000000000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.minutes);
    DoorHarness h;
    writeDropFile(h, {{1, "COM0:"}, {19, c.minutes}});
    startSession(h.s, "SKAMP.CFG");
    EXPECT_EQ(h.s.sessionEnd - h.s.sessionStart, c.seconds);
  }
}

TEST(StartUp, EmptyCommandLine) {
  DoorHarness h;
  h.runProgram("");
  EXPECT_TRUE(h.s.localMode);
  const int invalid = rowWith(h.s, "Invalid command line parameters.");
  const int message = rowWith(h.s, "Bad file name specified");
  const int timeUp = rowWith(h.s, "TIME LIMIT EXCEEDED!");
  ASSERT_GT(invalid, 1);
  EXPECT_EQ(screenRow(h.s, invalid - 1), std::string(80, ' '));
  EXPECT_GT(message, invalid);
  EXPECT_GT(timeUp, message);
  EXPECT_EQ(h.readFile("DPERR.LOG"),
            "ScamperQuarryChaser! ERROR 64 \r\n"
            "at line 100 on 03-14-1991 at 10:00:00\r\n");
}

}  // namespace
}  // namespace door
