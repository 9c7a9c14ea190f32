// Start-ups from DOOR32.SYS: its comm type and descriptor choose the caller's line, unless the
// command line chose it already.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "door/foundation/session.h"
#include "platform/files.h"
#include "platform/telnet_line.h"
#include "tests/door/door_harness.h"
#include "tests/support/socket_caller.h"

namespace door {
namespace {

using platform::LineChoice;
using platform::LineKind;
using testing::DoorHarness;

// DOOR32.SYS lines: comm type, handle, baud, BBS, user number, real name, alias, level,
// minutes, emulation, node.
std::vector<std::string> door32(const std::string& type, const std::string& handle,
                                const std::string& emulation) {
  return {type,    handle, "38400", "The Quarry BBS", "17", "Ann Real",
          "Annie", "30",   "45",    emulation,        "2"};
}

// SKAMP.CFG naming the drop file as a board might, in lower case.
void writeDoor32Visit(DoorHarness& h, const std::vector<std::string>& lines) {
  h.writeVisitFiles();
  std::string config = h.readFile("SKAMP.CFG");
  config.replace(config.find("DOOR.SYS"), 8, "door32.sys");
  h.writeFile("SKAMP.CFG", config);
  h.writeFile("DOOR32.SYS", platform::crlfLines(lines));
}

TEST(Door32, ATelnetCallerStartsOnTheSocketItNames) {
  DoorHarness h;
  test_support::SocketCaller caller;
  writeDoor32Visit(h, door32("2", std::to_string(caller.doorEnd()), "1"));
  startSession(h.s, "SKAMP.CFG");
  caller.releaseDoorEnd();
  EXPECT_FALSE(h.s.localMode);
  EXPECT_NE(dynamic_cast<platform::TelnetLine*>(h.s.line.get()), nullptr);
  EXPECT_EQ(h.s.callerName, "Annie");
  EXPECT_EQ(h.s.speedText, "") << "38400 is none of the five connect speeds";
  EXPECT_TRUE(h.s.ansiColour);
  EXPECT_EQ(h.s.sessionEnd - h.s.sessionStart, 44 * 60);
  ASSERT_NE(h.s.line, nullptr);
  EXPECT_TRUE(h.s.line->carrier());
  EXPECT_TRUE(h.s.line->clearToSend());
  EXPECT_TRUE(caller.waitFor(std::string("\xFF\xFB\x01\xFF\xFB\x03", 6), 1, 5000));
}

TEST(Door32, CommTypeZeroIsALocalSession) {
  DoorHarness h;
  writeDoor32Visit(h, door32("0", "0", "1"));
  startSession(h.s, "SKAMP.CFG");
  EXPECT_TRUE(h.s.localMode);
  EXPECT_EQ(h.s.line, nullptr);
  EXPECT_EQ(h.s.speedText, "Local");
  EXPECT_EQ(h.s.callerName, "Annie");
}

// A number no descriptor of this process has.
int descriptorNotOpen() {
  int fd = 900;
  while (fcntl(fd, F_GETFD) != -1) ++fd;
  return fd;
}

// The command line's --socket stands over the line DOOR32.SYS names, here one that would fail.
TEST(Door32, TheCommandLinesChoiceOfLineStands) {
  DoorHarness h;
  test_support::SocketCaller caller;
  writeDoor32Visit(h, door32("1", std::to_string(descriptorNotOpen()), "1"));
  const int socket = caller.doorEnd();
  h.s.lineOverride = LineChoice{LineKind::Socket, socket};
  startSession(h.s, "SKAMP.CFG");
  caller.releaseDoorEnd();
  EXPECT_FALSE(h.s.localMode);
  EXPECT_NE(dynamic_cast<platform::TelnetLine*>(h.s.line.get()), nullptr);
  EXPECT_EQ(h.s.callerName, "Annie");
  ASSERT_TRUE(h.s.lineOverride.has_value());
  EXPECT_EQ(h.s.lineOverride->kind, LineKind::Socket);
  EXPECT_EQ(h.s.lineOverride->fd, socket);
}

// The board named a descriptor the door did not inherit: error 68 (device unavailable) at the
// opening of the line, recorded and shown locally, and the program ends without a crash.
TEST(Door32, AHandleThatIsNotOpenFailsInTheErrorTrap) {
  for (const char* type : {"1", "2"}) {
    SCOPED_TRACE(std::string("comm type ") + type);
    DoorHarness h;
    writeDoor32Visit(h, door32(type, std::to_string(descriptorNotOpen()), "1"));
    h.runProgram();
    EXPECT_EQ(h.readFile("DPERR.LOG"),
              "ScamperQuarryChaser! ERROR 68 \r\n"
              "at line 120 on 03-14-1991 at 10:00:00\r\n");
    EXPECT_EQ(h.s.line, nullptr);
    bool told = false;
    for (int row = 1; row <= 23; ++row)
      told = told || testing::screenRow(h.s, row).find("Please notify SYSOP") != std::string::npos;
    EXPECT_TRUE(told);
  }
}

}  // namespace
}  // namespace door
