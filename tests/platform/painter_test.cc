// Painter tests: what a painter sends to a pseudo-terminal from one paint to the next.
#include "platform/painter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace platform {
namespace {

// A painter in a child process on a pseudo-terminal, driven one step at a time; after each
// step the child writes a mark to the terminal, so the test reads exactly what the step sent.
class PainterOnPty : public ::testing::Test {
 protected:
  int commands_[2] = {-1, -1};
  static constexpr std::string_view kMark = "<step done>";

  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    const std::string slave = ptsname(master_);
    // Held open here too, so the child's exit does not cut off output still unread.
    slaveHeld_ = open(slave.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slaveHeld_, 0);
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    ASSERT_EQ(ioctl(slaveHeld_, TIOCSWINSZ, &size), 0);
    ASSERT_EQ(pipe(commands_), 0);
    child_ = fork();
    ASSERT_GE(child_, 0);
    if (child_ == 0) childMain(slave);
    ::close(commands_[0]);
  }
  void TearDown() override {
    ::close(commands_[1]);
    if (child_ > 0) waitpid(child_, nullptr, 0);
    ::close(master_);
    ::close(slaveHeld_);
  }

  // Runs one step in the child and returns what it wrote to the terminal.
  std::string step(char command) {
    if (write(commands_[1], &command, 1) != 1) return "<no child>";
    std::string out = readUntil(kMark);
    size_t at = out.find(kMark);
    return at == std::string::npos ? "<no mark> " + out : out.substr(0, at);
  }
  // Terminal output up to and including text, or all that came within five seconds.
  std::string readUntil(std::string_view text) {
    std::string out;
    char c;
    pollfd p{master_, POLLIN, 0};
    while (out.find(text) == std::string::npos && poll(&p, 1, 5000) > 0 &&
           read(master_, &c, 1) == 1)
      out.push_back(c);
    return out;
  }

 private:
  [[noreturn]] void childMain(const std::string& slaveName) {
    ::close(commands_[1]);
    ::close(slaveHeld_);
    // No controlling terminal: its hang-up at the child's exit would discard unread output.
    int slave = open(slaveName.c_str(), O_RDWR | O_NOCTTY);
    dup2(slave, 0);
    dup2(slave, 1);
    setenv("TERM", "xterm", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    std::unique_ptr<Painter> painter = Painter::openTerminal();
    Screen screen;
    char c;
    while (painter && read(commands_[0], &c, 1) == 1) {
      if (c == 'b') screen.write("\x07");
      if (c == 'w') screen.write("x");
      if (c == 'h') screen.setCursorVisible(false);
      if (c == 'e') std::exit(0);  // no close: the exit hook must give the terminal back
      if (c == 'c') {
        painter->close();
        painter->close();
        if (!terminalHeld()) (void)!write(1, "released", 8);
      } else {
        painter->paint(screen);
      }
      (void)!write(1, kMark.data(), kMark.size());
    }
    _exit(0);
  }

  int master_ = -1;
  int slaveHeld_ = -1;
  pid_t child_ = -1;
};

TEST_F(PainterOnPty, RepaintsOnlyChangesAndRingsEachBell) {
  EXPECT_NE(step('p').find("\x1b[?1049h"), std::string::npos);  // took the terminal
  EXPECT_EQ(step('p'), "");                                     // unchanged: nothing sent
  const std::string x = step('w');
  EXPECT_NE(x.find('x'), std::string::npos);
  EXPECT_LT(x.size(), 40u) << "more than one cell was redrawn";
  EXPECT_EQ(step('b'), "\a");
  EXPECT_NE(step('h').find("\x1b[?25l"), std::string::npos);  // cursor hidden
  const std::string closed = step('c');                       // closed twice without harm
  EXPECT_NE(closed.find("\x1b[?1049l"), std::string::npos);
  EXPECT_NE(closed.find("released"), std::string::npos);
}

TEST_F(PainterOnPty, ExitWithoutCloseStillRestoresTheTerminal) {
  step('p');
  ASSERT_EQ(write(commands_[1], "e", 1), 1);
  const std::string rest = readUntil("\x1b[?1049l");
  EXPECT_NE(rest.find("\x1b[?1049l"), std::string::npos) << rest;
}

}  // namespace
}  // namespace platform
