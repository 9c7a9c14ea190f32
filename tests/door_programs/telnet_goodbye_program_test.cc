// The built SKAMP's goodbye to a telnet caller on a TCP socket it inherits as descriptor 7. The
// caller quits from the menu, each Enter sent as CR LF or as CR NUL; the door takes the CR as the
// answer and ends while the LF or NUL is still unread. The goodbye must arrive whole either way:
//  - the door holds the last descriptor of the socket (the board passed its own on): the caller
//    reads to a clean end of file, not a reset, which would make a client drop the last screen;
//  - the board keeps a descriptor of its own: the connection stays the board's, both ways, and
//    what the board reads next is what the caller types next, not the rest of the door's Enter.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/door_config.h"
#include "platform/files.h"
#include "tests/door_programs/menu_walk.h"
#include "tests/support/door_directory.h"
#include "tests/support/received.h"
#include "tests/support/socket_caller.h"

namespace {

namespace fs = std::filesystem;
using door_programs::kMenuPrompt;
using door_programs::kPause;
using door_programs::kQuitQuestion;
using test_support::DoorDirectory;
using test_support::expectInOrder;
using test_support::occurrences;
using test_support::quietStdio;
using test_support::skampPath;
using test_support::SkampProcess;
using test_support::SocketCaller;

const std::string kGoodbye = "Closing Door and Returning to ";

struct EnterCase {
  const char* what;
  std::string enter;
};

const EnterCase kEnters[] = {
    {"CR LF", "\r\n"},
    {"CR NUL", std::string("\r\0", 2)},
};

// SKAMP.CFG and a DOOR.SYS whose line 1 says "COM1:", as boards write it beside --socket.
class BoardDirectory : public DoorDirectory {
 public:
  BoardDirectory() : DoorDirectory("skamp-goodbye-") {
    write("SKAMP.CFG", common::doorConfigText(test_support::boardConfig("DOOR.SYS")));
    write("DOOR.SYS", platform::crlfLines(test_support::doorSysLines("COM1:", "Ann Lee")));
  }
};

// The door on the caller's socket as descriptor 7. The test's own descriptor of the door's end
// stays open only when the board keeps one.
std::unique_ptr<SkampProcess> startDoor(const BoardDirectory& dir, SocketCaller& caller,
                                        bool boardKeepsIt) {
  const int fd = caller.doorEnd();
  auto door = std::make_unique<SkampProcess>(
      dir.path(), std::vector<std::string>{"SKAMP.CFG", "--socket", "7"}, [fd] {
        quietStdio();
        if (fd == 7)
          fcntl(fd, F_SETFD, 0);
        else
          dup2(fd, 7);
      });
  if (!boardKeepsIt) {
    close(fd);
    caller.releaseDoorEnd();
  }
  return door;
}

// Enter at every pause, 4 at the menu, Y to the quit question, each answer ended by enter and
// sent in one piece as a client sends it. True once the quit has been answered.
bool quitFromTheMenu(SocketCaller& caller, const std::string& enter) {
  int pauses = 0;
  bool chose = false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < end) {
    caller.waitForMore(caller.received().size(), 50);
    const std::string got = caller.received();
    if (got.find(kQuitQuestion) != std::string::npos) {
      caller.type("Y" + enter);
      return true;
    }
    if (!chose && got.find(kMenuPrompt) != std::string::npos) {
      chose = true;
      caller.type("4" + enter);
    }
    for (; occurrences(got, kPause) > pauses; ++pauses) caller.type(enter);
  }
  return false;
}

// What arrives on fd within timeoutMs, up to want bytes.
std::string readSome(int fd, std::size_t want, int timeoutMs) {
  std::string got;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (got.size() < want) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[64];
    const ssize_t n = read(fd, buffer, std::min(sizeof buffer, want - got.size()));
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

TEST(TelnetGoodbyeProgram, TheLastHolderEndsTheConnectionWithAnEndOfFile) {
  ASSERT_TRUE(fs::exists(skampPath()));
  for (const EnterCase& c : kEnters) {
    SCOPED_TRACE(c.what);
    BoardDirectory dir;
    SocketCaller caller(SocketCaller::Kind::Tcp);
    auto door = startDoor(dir, caller, false);
    ASSERT_TRUE(quitFromTheMenu(caller, c.enter)) << "the quit question never came";
    ASSERT_TRUE(door->waitForExit(20000));
    EXPECT_TRUE(door->endedNormally());
    ASSERT_TRUE(caller.waitForEnd(20000)) << "the door's end of the connection is still open";
    EXPECT_EQ(caller.endError(), 0)
        << "the connection ended with " << std::strerror(caller.endError());
    expectInOrder(test_support::telnetData(caller.received()), {kQuitQuestion, "Y\r\n", kGoodbye});
    EXPECT_FALSE(dir.has("DPERR.LOG"));
  }
}

TEST(TelnetGoodbyeProgram, ABoardKeepingTheSocketGetsTheCallerBack) {
  ASSERT_TRUE(fs::exists(skampPath()));
  for (const EnterCase& c : kEnters) {
    SCOPED_TRACE(c.what);
    BoardDirectory dir;
    SocketCaller caller(SocketCaller::Kind::Tcp);
    auto door = startDoor(dir, caller, true);
    ASSERT_TRUE(quitFromTheMenu(caller, c.enter)) << "the quit question never came";
    ASSERT_TRUE(door->waitForExit(20000));
    EXPECT_TRUE(door->endedNormally());
    EXPECT_TRUE(caller.waitFor(kGoodbye, 1, 20000)) << "the goodbye never came";
    expectInOrder(test_support::telnetData(caller.received()), {kQuitQuestion, "Y\r\n", kGoodbye});

    // The board talks to its caller again, both ways.
    const std::string back = "Back at the board\r\n";
    ASSERT_EQ(send(caller.doorEnd(), back.data(), back.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(back.size()))
        << "the board cannot write to its caller: " << std::strerror(errno);
    EXPECT_TRUE(caller.waitFor(back, 1, 20000)) << "the board's words never reached the caller";
    caller.type("M");
    EXPECT_EQ(readSome(caller.doorEnd(), 1, 20000), "M")
        << "the board read something other than the caller's next key first";
    EXPECT_FALSE(dir.has("DPERR.LOG"));
  }
}

}  // namespace
