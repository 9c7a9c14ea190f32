// Which console a program gets when standard input and output are not a terminal: headless,
// with raw keys from standard input while it is open. Run in child processes, whose standard
// descriptors can be swapped freely.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "platform/console.h"

namespace platform {
namespace {

// Runs body in a child with the given standard input and output; the child's exit status
// is what body returns.
int inChild(int in, int out, const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid == 0) {
    if (in >= 0) {
      dup2(in, 0);
    } else {
      ::close(0);
    }
    dup2(out, 1);
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class LocalConsole : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(keys_), 0);
    out_ = open("/dev/null", O_WRONLY);
    ASSERT_GE(out_, 0);
  }
  void TearDown() override {
    ::close(keys_[0]);
    ::close(keys_[1]);
    ::close(out_);
  }
  int keys_[2];
  int out_;
};

TEST_F(LocalConsole, PipedInputGivesHeadlessRawKeys) {
  ASSERT_EQ(write(keys_[1], "y\x1b[21~", 6), 6);
  EXPECT_EQ(inChild(keys_[0], out_,
                    [] {
                      auto console = Console::openLocal();
                      if (console->painter) return 1;
                      if (console->keyboard.waitFd() != 0) return 2;
                      console->keyboard.drain();
                      if (console->keyboard.readKey() != "y") return 3;
                      if (console->keyboard.readKey() != keys::F10) return 4;
                      console->screen.write("shown nowhere");
                      console->present();
                      return 0;
                    }),
            0);
}

TEST_F(LocalConsole, ClosedInputGivesNoKeyboard) {
  EXPECT_EQ(inChild(-1, out_,
                    [] {
                      auto console = Console::openLocal();
                      if (console->painter) return 1;
                      return console->keyboard.waitFd() == -1 ? 0 : 2;
                    }),
            0);
}

TEST(HeadlessConsole, KeysFromTheGivenDescriptorOrNone) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  auto console = Console::headless(fds[0]);
  EXPECT_EQ(console->painter, nullptr);
  EXPECT_EQ(console->keyboard.waitFd(), fds[0]);
  ASSERT_EQ(write(fds[1], "\r", 1), 1);
  console->keyboard.drain();
  EXPECT_EQ(console->keyboard.readKey(), "\r");
  ::close(fds[0]);
  ::close(fds[1]);
  EXPECT_EQ(Console::headless(-1)->keyboard.waitFd(), -1);
}

}  // namespace
}  // namespace platform
