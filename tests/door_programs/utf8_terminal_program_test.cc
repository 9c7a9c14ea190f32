// The built SKAMP for a caller on an ordinary UTF-8 terminal: tmux runs the door on its pane with
// --stdio and shows what a UTF-8 terminal makes of the bytes. With --charset utf8, or auto (tmux
// answers the door's cursor-position question), every screen clears the one before and the
// round screen's frame, faces and text stand in their cells. A terminal that never answers gets
// code page 437 once the question has timed out.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/door_directory.h"
#include "tests/support/pty.h"
#include "tests/support/received.h"
#include "tests/support/shell.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using test_support::DoorDirectory;
using test_support::shell;
using test_support::shellQuoted;
using test_support::skampPath;

// UTF-8 text as characters, so that a column is an index (every glyph here is one cell wide).
std::u32string characters(const std::string& text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (int k = 1; k < length && i + k < text.size(); ++k)
      c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    out += c;
    i += length;
  }
  return out;
}

// A door in an 80x25 tmux pane, the pane a UTF-8 terminal.
class TmuxCaller {
 public:
  TmuxCaller(const fs::path& dir, const std::string& arguments)
      : tmux_("tmux -u -f /dev/null -L skamp-utf8-" + std::to_string(getpid())) {
    shell(tmux_ + " new-session -d -x 80 -y 25 -s door " +
          shellQuoted("cd " + shellQuoted(dir.string()) + " && exec env LC_ALL=C.UTF-8 " +
                      skampPath() + " " + arguments));
  }
  ~TmuxCaller() { shell(tmux_ + " kill-server 2>/dev/null"); }

  // The pane's 25 rows, each padded to 80 characters.
  std::vector<std::u32string> screen() const {
    std::vector<std::u32string> rows;
    std::istringstream in(shell(tmux_ + " capture-pane -p -t door").output);
    for (std::string line; std::getline(in, line);) rows.push_back(characters(line));
    rows.resize(25);
    for (auto& row : rows) row.resize(80, U' ');
    return rows;
  }
  static bool shows(const std::vector<std::u32string>& rows, const std::u32string& text) {
    for (const auto& row : rows)
      if (row.find(text) != std::u32string::npos) return true;
    return false;
  }
  // Waits up to 20 s until the pane shows text somewhere.
  bool await(const std::u32string& text) const {
    const auto end = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < end) {
      if (shows(screen(), text)) return true;
      poll(nullptr, 0, 50);
    }
    return false;
  }
  void press(const std::string& keys) const { shell(tmux_ + " send-keys -t door " + keys); }

 private:
  std::string tmux_;
};

class Utf8Terminal : public ::testing::TestWithParam<std::string> {};

TEST_P(Utf8Terminal, ScreensClearAndTheRoundScreenStandsInItsCells) {
  ASSERT_TRUE(fs::exists(skampPath()));
  if (shell("command -v tmux").output.empty()) GTEST_SKIP() << "tmux is not installed";
  DoorDirectory dir("skamp-utf8-");
  test_support::writeBoardVisit(dir, "COM1:");
  TmuxCaller caller(dir.path(), "SKAMP.CFG --stdio --charset " + GetParam());

  // Logo, title and the new player's notice, each on a screen of its own.
  const std::u32string screens[] = {U"Vellmar Systems International", U"SCAMPERQUARRYCHASER!",
                                    U"Since your account balance was zero"};
  for (std::size_t i = 0; i < std::size(screens); ++i) {
    ASSERT_TRUE(caller.await(screens[i])) << i;
    if (i > 0) {
      EXPECT_FALSE(TmuxCaller::shows(caller.screen(), screens[i - 1])) << i;
    }
    caller.press("Enter");
  }
  ASSERT_TRUE(caller.await(U"Enter your selection ==> "));
  caller.press("1 Enter");
  ASSERT_TRUE(caller.await(U"Enter your move human!!!!"));
  const auto rows = caller.screen();
  EXPECT_FALSE(TmuxCaller::shows(rows, U"Enter your selection"));

  // Row r, columns from..to (1-based), as text.
  auto cells = [&](int r, int from, int to) { return rows[r - 1].substr(from - 1, to - from + 1); };
  EXPECT_EQ(cells(1, 5, 12), U"Round: 1");
  EXPECT_EQ(cells(4, 32, 47), std::u32string(16, U'█'));
  EXPECT_EQ(cells(5, 32, 47), U"█" + std::u32string(14, U'▓') + U"█");
  EXPECT_EQ(cells(16, 32, 47), cells(5, 32, 47));
  EXPECT_EQ(cells(17, 32, 47), cells(4, 32, 47));
  int players = 0, computers = 0;
  for (int r = 6; r <= 15; ++r) {
    EXPECT_EQ(cells(r, 32, 34), U"█▓ ") << r;
    EXPECT_EQ(cells(r, 45, 47), U" ▓█") << r;
    for (char32_t square : cells(r, 35, 44)) {
      EXPECT_TRUE(square == U'.' || square == U'☺' || square == U'☻') << r;
      players += square == U'☺';
      computers += square == U'☻';
    }
  }
  EXPECT_EQ(players, 1);
  EXPECT_EQ(computers, 1);
  EXPECT_EQ(cells(11, 5, 18), U"☺ = Ann Caller");
  EXPECT_EQ(cells(11, 55, 66), U"☻ = Computer");
  EXPECT_EQ(cells(19, 28, 52), U"Enter your move human!!!!");
}

INSTANTIATE_TEST_SUITE_P(Charset, Utf8Terminal, ::testing::Values("utf8", "auto"));

// A terminal that never answers the question: after the time-out the probe is wiped and the
// first screen comes in code page 437, form feed and all.
TEST(Utf8Terminal, ASilentTerminalGetsCodePage437) {
  ASSERT_TRUE(fs::exists(skampPath()));
  DoorDirectory dir("skamp-utf8-");
  test_support::Pty caller;
  test_support::writeBoardVisit(dir, caller.slavePath());
  test_support::SkampProcess door(dir.path(), {"SKAMP.CFG", "--charset", "auto"});
  const std::string probe = "\r\xC3\xA9\x1b[6n";
  const auto end = Clock::now() + std::chrono::seconds(20);
  while (caller.received().find("Vellmar") == std::string::npos && Clock::now() < end)
    caller.receive(100);
  const std::string& got = caller.received();
  ASSERT_NE(got.find("Vellmar"), std::string::npos);
  EXPECT_EQ(got.find(probe), 0u);
  EXPECT_EQ(got.find(probe + "\r\x1b[K\x0c"), 0u);
  EXPECT_EQ(got.find("\x1b[2J"), std::string::npos);
  caller.hangUp();
  EXPECT_TRUE(door.waitForExit(10000));
}

// A terminal that answers the question twice at once and once more at the first prompt: the
// answers are the terminal's, so nothing of them is echoed or taken as typed, and the first
// prompt's answer is the Enter that follows them.
TEST(Utf8Terminal, RepeatedAnswersAreNeverTyped) {
  ASSERT_TRUE(fs::exists(skampPath()));
  DoorDirectory dir("skamp-utf8-");
  test_support::Pty caller;
  test_support::writeBoardVisit(dir, caller.slavePath());
  test_support::SkampProcess door(dir.path(), {"SKAMP.CFG", "--charset", "auto"});
  auto await = [&](const std::string& text) {
    const auto end = Clock::now() + std::chrono::seconds(20);
    while (caller.received().find(text) == std::string::npos && Clock::now() < end)
      caller.receive(100);
    return caller.received().find(text) != std::string::npos;
  };
  ASSERT_TRUE(await("\x1b[6n"));
  caller.type("\x1b[1;3R\x1b[1;3R");
  ASSERT_TRUE(await("to continue..."));
  caller.type("\x1b[1;3R");
  caller.type("\r");
  ASSERT_TRUE(await("SCAMPERQUARRYCHASER!"));
  // Past the title's prompt too, where anything left typed ahead would have been echoed.
  caller.type("\r");
  ASSERT_TRUE(await("Since your account balance was zero"));
  EXPECT_EQ(caller.received().find("3R"), std::string::npos);
  caller.hangUp();
  EXPECT_TRUE(door.waitForExit(10000));
}

}  // namespace
