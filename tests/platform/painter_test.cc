// Painter tests: the code page 437 glyphs the door's screens draw with, and what a painter
// sends to a pseudo-terminal from one paint to the next.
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
#include <set>
#include <string>
#include <string_view>

namespace platform {
namespace {

struct Glyph {
  unsigned char byte;
  char32_t shown;
};

TEST(Cp437ToUnicode, KnownPoints) {
  const Glyph table[] = {
      {0, U' '},        {1, U'\u263A'},   {2, U'\u263B'},   {3, U'\u2665'},   {7, U'\u2022'},
      {12, U'\u2640'},  {13, U'\u266A'},  {27, U'\u2190'},  {29, U'\u2194'},  {31, U'\u25BC'},
      {' ', U' '},      {'A', U'A'},      {'~', U'~'},      {127, U'\u2302'}, {128, U'\u00C7'},
      {130, U'\u00E9'}, {156, U'\u00A3'}, {174, U'\u00AB'}, {175, U'\u00BB'}, {176, U'\u2591'},
      {177, U'\u2592'}, {178, U'\u2593'}, {179, U'\u2502'}, {186, U'\u2551'}, {187, U'\u2557'},
      {188, U'\u255D'}, {200, U'\u255A'}, {201, U'\u2554'}, {205, U'\u2550'}, {219, U'\u2588'},
      {220, U'\u2584'}, {223, U'\u2580'}, {224, U'\u03B1'}, {225, U'\u00DF'}, {254, U'\u25A0'},
      {255, U'\u00A0'},
  };
  for (const Glyph& g : table)
    EXPECT_EQ(static_cast<unsigned>(cp437ToUnicode(g.byte)), static_cast<unsigned>(g.shown))
        << "byte " << static_cast<int>(g.byte);
}

// Every byte shows something printable and distinct, so no cell can turn into a control
// character on the sysop's terminal or two bytes look alike (0 and 32 both show a blank).
TEST(Cp437ToUnicode, PrintableAndDistinct) {
  std::set<char32_t> seen;
  for (int b = 1; b < 256; ++b) {
    char32_t u = cp437ToUnicode(static_cast<unsigned char>(b));
    EXPECT_TRUE(u >= 0x20 && !(u >= 0x7F && u < 0xA0)) << b;
    EXPECT_TRUE(seen.insert(u).second)
        << "byte " << b << " repeats U+" << std::hex << static_cast<unsigned>(u);
  }
}

}  // namespace
}  // namespace platform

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
