// The local console on a real terminal: this test program runs itself inside a detached tmux
// session as a small console program, then reads back the pane's characters and colours and
// types keys into it. The copy inside tmux signals each step through a FIFO.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/console.h"

namespace platform {
namespace {

constexpr const char* kHelperVariable = "SKAMP_CONSOLE_HELPER_FIFO";

void signalStep(const char* fifo) {
  int fd = open(fifo, O_WRONLY);
  if (fd < 0) return;
  (void)!write(fd, "+", 1);
  ::close(fd);
}

std::string hex(const std::string& key) {
  std::string out;
  char buf[4];
  for (unsigned char c : key) {
    std::snprintf(buf, sizeof buf, "%02x", c);
    out += buf;
  }
  return out;
}

// The console program inside tmux: draws a few cells, then shows every key it receives on
// row 6 (F10 is trapped and marks row 7 instead) until "q".
int consoleHelper(const char* fifo) {
  auto console = Console::openLocal();
  if (!console->painter) return 2;
  Screen& s = console->screen;
  Keyboard& k = console->keyboard;
  k.setTrapHandler(std::string("\0\x44", 2), [&] {
    s.moveCursor(7, 1);
    s.write("trapped");
  });
  k.trap(std::string("\0\x44", 2), true);
  k.assign(std::string("\0\x42", 2), "\x1b");
  s.setColour(14, 1);
  s.write("\x01\x02 \xc9\xcd\xbb \xdb\xb0\xb1\xb2");
  s.moveCursor(2, 1);
  s.setColour(20, 0);
  s.write("BLINK");
  s.setColour(8, 0);
  s.write("grey");
  s.moveCursor(6, 1);
  s.setColour(7, 0);
  s.write("keys:");
  s.setCursorVisible(false);
  console->present();
  signalStep(fifo);
  for (;;) {
    pollfd p{k.waitFd(), POLLIN, 0};
    if (p.fd < 0 || poll(&p, 1, -1) < 0) return 3;
    k.drain();
    for (std::string key = k.readKey(); !key.empty(); key = k.readKey()) {
      if (key == "q") return 0;
      s.write(' ' + hex(key));
    }
    console->present();
    signalStep(fifo);
  }
}

// Runs before the tests when this program is the copy inside tmux.
[[maybe_unused]] const bool helperRan = [] {
  if (const char* fifo = std::getenv(kHelperVariable)) std::exit(consoleHelper(fifo));
  return false;
}();

std::string run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  pclose(p);
  return out;
}

struct Terminal {
  const char* term;
  std::string yellowOnBlue;  // how tmux reports colour 14 on 1
  std::string darkGrey;      // and colour 8 (the end of it: after a reset, bold comes as "0;1m")
};

class TmuxConsole : public ::testing::TestWithParam<Terminal> {
 protected:
  void SetUp() override {
    if (std::system("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    char dirTemplate[] = "/tmp/console_tmux_XXXXXX";
    ASSERT_NE(mkdtemp(dirTemplate), nullptr);
    dir_ = dirTemplate;
    fifo_ = dir_ + "/steps";
    ASSERT_EQ(mkfifo(fifo_.c_str(), 0600), 0);
    // Read and write, so the FIFO never reports a hang-up between the helper's steps.
    steps_ = open(fifo_.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(steps_, 0);
    tmux_ = "tmux -S " + dir_ + "/socket -f /dev/null ";
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    const std::string command = "env TERM=" + std::string(GetParam().term) + " " + kHelperVariable +
                                "=" + fifo_ + " LANG=C.UTF-8 LC_ALL=C.UTF-8 " + self;
    ASSERT_EQ(std::system((tmux_ + "new-session -d -x 80 -y 25 -s c '" + command + "'").c_str()),
              0);
  }
  void TearDown() override {
    if (!tmux_.empty()) (void)std::system((tmux_ + "kill-server 2>/dev/null").c_str());
    if (steps_ >= 0) ::close(steps_);
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  // Waits for the helper's next step, at most ten seconds.
  bool nextStep() {
    pollfd p{steps_, POLLIN, 0};
    if (poll(&p, 1, 10000) <= 0) return false;
    char c;
    return read(steps_, &c, 1) == 1;
  }
  std::string pane(bool colours) {
    return run(tmux_ + "capture-pane -p " + (colours ? "-e " : "") + "-t c");
  }
  std::string row(int r) {
    std::string all = pane(false);
    size_t start = 0;
    for (int i = 1; i < r; ++i) start = all.find('\n', start) + 1;
    return all.substr(start, all.find('\n', start) - start);
  }

  std::string dir_, fifo_, tmux_;
  int steps_ = -1;
};

TEST_P(TmuxConsole, CellsAppearWithTheirGlyphsAndColours) {
  ASSERT_TRUE(nextStep()) << pane(false);
  EXPECT_EQ(row(1), "\u263A\u263B \u2554\u2550\u2557 \u2588\u2591\u2592\u2593");
  EXPECT_EQ(row(2), "BLINKgrey");
  const std::string coloured = pane(true);
  const std::string glyphs = "\u263A\u263B";
  EXPECT_NE(coloured.find(GetParam().yellowOnBlue + glyphs), std::string::npos) << coloured;
  EXPECT_NE(coloured.find("\x1b[5m\x1b[31mBLINK"), std::string::npos) << coloured;
  EXPECT_NE(coloured.find(GetParam().darkGrey + "\x1b[40mgrey"), std::string::npos) << coloured;
}

TEST_P(TmuxConsole, KeysArriveInTheDoorsForm) {
  ASSERT_TRUE(nextStep()) << pane(false);
  // One key per send, each shown before the next, so the batches cannot merge.
  const struct {
    const char* tmuxKey;
    const char* shown;
  } keys[] = {{"F7", "0041"},   {"Up", "0048"}, {"Left", "004b"}, {"Enter", "0d"},
              {"BSpace", "08"}, {"a", "61"},    {"\u00e9", "82"}, {"F8", "1b"}};
  std::string expected = "keys:";
  for (const auto& key : keys) {
    ASSERT_EQ(std::system((tmux_ + "send-keys -t c '" + key.tmuxKey + "'").c_str()), 0);
    ASSERT_TRUE(nextStep()) << key.tmuxKey << "\n" << pane(false);
    expected += std::string(" ") + key.shown;
  }
  EXPECT_EQ(row(6), expected);
  ASSERT_EQ(std::system((tmux_ + "send-keys -t c F10").c_str()), 0);
  ASSERT_TRUE(nextStep());
  EXPECT_EQ(row(7), "trapped");
  EXPECT_EQ(row(6), expected);  // the trapped key never arrived as input
}

// A 16-colour terminal gets the bright colours themselves; an 8-colour one gets them as bold.
INSTANTIATE_TEST_SUITE_P(Terminals, TmuxConsole,
                         ::testing::Values(Terminal{"tmux-256color", "\x1b[93m\x1b[44m", "\x1b[90m"},
                                           Terminal{"screen", "\x1b[1m\x1b[33m\x1b[44m",
                                                    "1m\x1b[30m"}),
                         [](const ::testing::TestParamInfo<Terminal>& info) {
                           std::string name = info.param.term;  // tmux_256color
                           for (char& ch : name)
                             if (ch == '-') ch = '_';
                           return name;
                         });

}  // namespace
}  // namespace platform
