// The sysop's side: the status bar's cells, the chat on both screens (erasing, the word wrap,
// the time it does not charge) and the hot keys F7, F8 and F10 as the door meets them.
#include "door/terminal/hot_keys.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <string>
#include <thread>

#include "door/terminal/input.h"
#include "door/terminal/output.h"
#include "door/terminal/status_bar.h"
#include "door/terminal/time_limit.h"
#include "platform/keyboard.h"
#include "tests/door/door_harness.h"

namespace door {
namespace {

using testing::DoorHarness;
using testing::screenRow;

// The sysop's function keys as the raw keyboard receives them.
const std::string kF7 = "\x1b[18~";
const std::string kF8 = "\x1b[19~";
const std::string kF10 = "\x1b[21~";

const std::string kYellow = "\x1b[1;33;40m";
const std::string kLightGreen = "\x1b[1;32;40m";
const std::string kLightBlue = "\x1b[1;34;40m";
const std::string kLightRed = "\x1b[1;31;40m";
const std::string kBrightWhite = "\x1b[1;37;40m";

const std::string kChatOpening = "\r\n\r\n" + kLightGreen + "Sysop CHAT active...\r\n\r\n";
const std::string kChatClosing =
    "\r\n" + kLightGreen + "Sysop CHAT Deactivated.  Press <ENTER> to continue...\r\n\r\n";
const std::string kTitle = "ScamperQuarryChaser! Version 2.1";

// A caller whose drop file asks for colour or plain text.
testing::VisitOptions callerWith(bool colour) {
  testing::VisitOptions options;
  options.colour = colour;
  return options;
}

int rowWith(const DoorSession& s, const std::string& text) {
  for (int row = 1; row <= 25; ++row)
    if (screenRow(s, row).find(text) != std::string::npos) return row;
  return 0;
}

std::string padded(const std::string& text) {
  return text + std::string(80 - text.size(), ' ');
}

// Every character of text as the caller sees a sysop's key: light blue, then the character.
std::string sysopEcho(const std::string& text) {
  std::string bytes;
  for (char c : text) bytes += kLightBlue + c;
  return bytes;
}

std::string repeated(const std::string& text, int times) {
  std::string result;
  for (int i = 0; i < times; ++i) result += text;
  return result;
}

TEST(StatusBar, LocalSessionCells) {
  DoorHarness h;
  h.startLocal();
  statusBar(h.s);

  std::string row24 = padded("");
  row24.replace(1, 5, "SysOp");
  row24.replace(22, kTitle.size(), kTitle);
  row24.replace(59, 7, "(Local)");
  row24.replace(75, 5, " 998 ");
  std::string row25 = padded("");
  row25.replace(1, 12, "[F7]=Chat On");
  row25.replace(60, 20, "[F10]=Return to BBS ");
  EXPECT_EQ(screenRow(h.s, 24), row24);
  EXPECT_EQ(screenRow(h.s, 25), row25);
  for (int row = 24; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) {
      const platform::Cell& cell = h.s.console->screen.cell(row, col);
      ASSERT_EQ(cell.fg, 1) << row << "," << col;
      ASSERT_EQ(cell.bg, 15) << row << "," << col;
    }
  EXPECT_EQ(h.s.term.time.shownMinutes, " 998");

  // The 79 blanks of the bar go out again in yellow at the top of the text area.
  for (int row = 1; row <= 23; ++row) EXPECT_EQ(screenRow(h.s, row), padded("")) << row;
  EXPECT_EQ(h.s.console->screen.cell(1, 1).fg, 14);
  EXPECT_EQ(h.s.console->screen.cell(1, 79).fg, 14);
  EXPECT_EQ(h.s.console->screen.cursorRow(), 1);
  EXPECT_EQ(h.s.console->screen.cursorCol(), 1);
  EXPECT_TRUE(h.s.console->screen.cursorVisible());
  EXPECT_EQ(h.s.console->screen.windowTop(), 1);
  EXPECT_EQ(h.s.console->screen.windowBottom(), 23);
}

TEST(StatusBar, TheCallerGetsTheBlanksInYellow) {
  for (bool colour : {true, false}) {
    DoorHarness h;
    h.startCaller(callerWith(colour));
    h.caller.clearReceived();
    statusBar(h.s);
    EXPECT_EQ(h.caller.received(), (colour ? kYellow : "") + std::string(79, ' ') + "\r\n");
    EXPECT_EQ(h.s.term.out.held, "");
  }
}

// The title stands at column 23 unless the name reaches it; then one column after the cursor,
// shortened so the speed keeps column 60 and the minutes column 76 for any name.
TEST(StatusBar, ALongNamePushesTheTitleButNeverTheSpeed) {
  const struct {
    int nameLength;
    int titleColumn;
    int nameShown;
  } cases[] = {{0, 23, 0},   {20, 23, 20}, {21, 23, 21}, {22, 25, 22},
               {25, 28, 25}, {26, 29, 26}, {40, 43, 40}, {70, 60, 57}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nameLength);
    DoorHarness h;
    h.startLocal();
    h.s.callerName = std::string(c.nameLength, 'N');
    statusBar(h.s);
    const std::string row = screenRow(h.s, 24);
    EXPECT_EQ(row.substr(1, c.nameShown), std::string(c.nameShown, 'N'));
    if (c.titleColumn > c.nameShown + 2) {
      EXPECT_EQ(row[c.nameShown + 1], ' ');
    }
    const std::size_t room = static_cast<std::size_t>(60 - c.titleColumn);
    EXPECT_EQ(row.substr(c.titleColumn - 1, std::min(room, kTitle.size())), kTitle.substr(0, room));
    EXPECT_EQ(row[c.titleColumn - 2], c.titleColumn == 23 && c.nameLength == 21 ? 'N' : ' ');
    EXPECT_EQ(row.substr(59, 7), "(Local)");
    EXPECT_EQ(row.substr(75, 5), " 998 ");
    std::string legend = padded("");
    legend.replace(1, 12, "[F7]=Chat On");
    legend.replace(60, 20, "[F10]=Return to BBS ");
    EXPECT_EQ(screenRow(h.s, 25), legend);
  }
}

TEST(HotKeys, F8ArrivesAsEscape) {
  DoorHarness h;
  h.startCaller();
  h.pressKeys(kF8);
  h.s.console->keyboard.drain();
  EXPECT_EQ(h.s.console->keyboard.readKey(), "\x1b");
}

// The sysop's typing, ended by F8; the current word moves to the next line past column 72
// when it is shorter than 12 characters.
TEST(SysopChat, SysopTypingAndTheWordWrap) {
  const struct {
    std::string name;
    std::string before;  // typed first: blanks between words, so the word starts afresh
    std::string typed;
    std::string callerTail;
    std::string firstRow, secondRow;
  } cases[] = {
      {"backspace inside the word moves four letters", repeated("abc ", 17), "hel\blo",
       sysopEcho("hel") + "\b \b" + sysopEcho("lo") + repeated("\b \b", 4) + "\r\nhelo",
       repeated("abc ", 17), "helo"},
      {"a 15-character word breaks the line in place", repeated("abc ", 15), "abcdefghijklmno",
       sysopEcho("abcdefghijkl") + "\r\n" + sysopEcho("mno"), repeated("abc ", 15) + "abcdefghijkl",
       "mno"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DoorHarness h;
    h.startCaller();
    h.caller.clearReceived();
    h.pressKeys(c.before + c.typed + kF8);
    sysopChat(h.s);
    EXPECT_EQ(h.caller.received(),
              kChatOpening + sysopEcho(c.before) + c.callerTail + kChatClosing + "\r\n");
    const int row = rowWith(h.s, c.before);
    ASSERT_GT(row, 0);
    EXPECT_EQ(screenRow(h.s, row), padded(c.firstRow));
    EXPECT_EQ(screenRow(h.s, row + 1), padded(c.secondRow));
    EXPECT_EQ(h.s.console->screen.cell(row + 1, 1).fg, 9);  // the sysop's light blue
  }
}

// The caller erases with backspace or with delete, which most terminals of today send.
TEST(SysopChat, TheCallersTypingInLightRed) {
  for (const std::string erase : {"\b", "\x7f"}) {
    SCOPED_TRACE(static_cast<int>(erase[0]));
    DoorHarness h;
    h.startCaller();
    h.caller.clearReceived();
    h.caller.type("hi" + erase + "!\r");
    pollfd line{h.s.line->waitFd(), POLLIN, 0};
    ASSERT_EQ(poll(&line, 1, 2000), 1);
    h.pressKeys(kF8);
    sysopChat(h.s);
    EXPECT_EQ(h.caller.received(), kChatOpening + kLightRed + "h" + kLightRed + "i" + "\b \b" +
                                       kLightRed + "!" + kLightRed + "\r\n" + kChatClosing +
                                       "\r\n");
    const int row = rowWith(h.s, "h!");
    ASSERT_GT(row, 0);
    EXPECT_EQ(screenRow(h.s, row), padded("h!"));
    EXPECT_EQ(h.s.console->screen.cell(row, 1).fg, 12);
  }
}

// The chat's length goes back onto the caller's time, and an interrupted line gets four fresh
// minutes.
TEST(SysopChat, TimeSpentChattingIsNotCharged) {
  DoorHarness h;
  h.startCaller();
  const long start = secondsOfDay(h.s);
  const long left = h.s.sessionEnd - start;
  // The chat sits idle until F8 comes; meanwhile the test clock runs on.
  bool idled = false;
  std::thread sysop([&] {
    idled = h.clock.awaitAdvances(1);
    h.pressKeys(kF8);
  });
  sysopChat(h.s);
  sysop.join();
  EXPECT_TRUE(idled);
  const long now = secondsOfDay(h.s);
  ASSERT_GT(now, start);
  EXPECT_EQ(h.s.sessionEnd - now, left);
  EXPECT_EQ(h.s.term.in.deadline, now + 240);
}

// F7 at a prompt opens the chat; F10 pressed while it runs ends the call at once.
TEST(SysopChat, F10DuringAChatEndsTheCall) {
  DoorHarness h;
  h.startCaller();
  h.caller.clearReceived();
  h.pressKeys(kF7 + "x");
  // F10 once the chat has taken the x and waits for more.
  bool chatting = false;
  std::thread sysop([&] {
    chatting = h.clock.awaitAdvances(1);
    h.pressKeys(kF10);
  });
  const bool ended = h.endsProgram([&] { ask(h.s); });
  sysop.join();
  EXPECT_TRUE(chatting);
  EXPECT_TRUE(ended);
  const std::string goodbye =
      "\r\n\r\n" + kLightRed + "Sysop has requested that you return to " + kYellow +
      "The Quarry\r\n\r\n\r\n" + kBrightWhite +
      "\xAE Closing Door and Returning you to your BBS -- Please Wait \xAF\r\n";
  EXPECT_EQ(h.caller.received(), kChatOpening + sysopEcho("x") + goodbye);
  EXPECT_EQ(h.s.line, nullptr);
  EXPECT_TRUE(h.caller.dtrKept());
}

TEST(ReturnToBbs, FinishesThePendingTextFirst) {
  DoorHarness h;
  h.startCaller(callerWith(false));
  h.caller.clearReceived();
  h.s.term.out.held = "ab";
  h.s.term.out.stayOnLine = true;
  EXPECT_TRUE(h.endsProgram([&] { returnToBbs(h.s); }));
  EXPECT_EQ(h.caller.received(),
            "ab\r\nSysop has requested that you return to The Quarry\r\n\r\n\r\n"
            "\xAE Closing Door and Returning you to your BBS -- Please Wait \xAF\r\n");
  EXPECT_EQ(h.s.line, nullptr);
  EXPECT_TRUE(h.caller.dtrKept());
}

TEST(HotKeys, F7InALocalSessionIsIgnoredByLineInput) {
  DoorHarness h;
  h.startLocal();
  EXPECT_FALSE(h.s.console->keyboard.trapped(platform::keys::F7));
  h.pressKeys(kF7 + "1\r");
  EXPECT_EQ(ask(h.s), "1");
  EXPECT_EQ(rowWith(h.s, "Sysop CHAT active..."), 0);
}

// F7 while the caller is half-way through a line: the last character typed is the routine in
// hand, staying on the line. After the chat that character is written again with a line
// end, and the unfinished answer is gone.
TEST(SysopChat, AHalfTypedLineIsDropped) {
  DoorHarness h;
  h.startCaller();
  h.caller.clearReceived();
  h.s.term.in.typed = "ab";
  h.s.term.out.held = "b";
  h.s.term.out.stayOnLine = true;
  h.pressKeys("hi" + kF8);
  sysopChat(h.s);
  EXPECT_EQ(h.s.term.in.typed, "");
  EXPECT_EQ(h.caller.received(), kChatOpening + sysopEcho("hi") + kChatClosing + "b\r\n");
  EXPECT_EQ(h.s.term.out.held, "");
  EXPECT_FALSE(h.s.term.out.stayOnLine);
}

}  // namespace
}  // namespace door
