// DOOR32.SYS: recognised by its name, moved into the DOOR.SYS positions the door reads, and
// its comm type and descriptor choosing the caller's line at start-up.
#include "door/door32.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/telnet_line.h"
#include "tests/door/door_harness.h"
#include "tests/door/socket_caller.h"

namespace door {
namespace {

using platform::LineChoice;
using platform::LineKind;
using testing::DoorHarness;

TEST(Door32, RecognisedByItsNameInAnyCase) {
  const struct {
    const char* path;
    bool door32;
  } cases[] = {
      {"DOOR32.SYS", true},
      {"door32.sys", true},
      {"C:\\BBS\\NODE1\\Door32.Sys", true},
      {"/srv/bbs/node1/DOOR32.SYS", true},
      {"DOOR.SYS", false},
      {"C:\\DOOR32.SYS\\DOOR.SYS", false},
      {"DOOR32.SYS.BAK", false},
      {"XDOOR32.SYS", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isDoor32(c.path), c.door32) << c.path;
}

// DOOR32.SYS lines: comm type, handle, baud, BBS, user number, real name, alias, level,
// minutes, emulation, node.
std::vector<std::string> door32(const std::string& type, const std::string& handle,
                                const std::string& emulation) {
  return {type,    handle, "38400", "The Quarry BBS", "17", "Ann Real",
          "Annie", "30",   "45",    emulation,        "2"};
}

struct MappingCase {
  const char* what;
  std::vector<std::string> lines;
  std::optional<LineChoice> chosenBefore;  // by the command line
  std::string port, speed, name, minutes, mode;
  std::optional<LineChoice> line;
};

const MappingCase kMappings[] = {
    {"local, ASCII", door32("0", "0", "0"), {}, "COM0:", "38400", "Annie", "45", "NG", {}},
    {"serial descriptor, ANSI",
     door32("1", "7", "1"),
     {},
     "COM1:",
     "38400",
     "Annie",
     "45",
     "GR",
     LineChoice{LineKind::Serial, 7}},
    {"telnet, ANSI",
     door32("2", "5", "1"),
     {},
     "COM1:",
     "38400",
     "Annie",
     "45",
     "GR",
     LineChoice{LineKind::Socket, 5}},
    {"telnet, AVATAR counts as ANSI",
     door32("2", " 12 ", "2"),
     {},
     "COM1:",
     "38400",
     "Annie",
     "45",
     "GR",
     LineChoice{LineKind::Socket, 12}},
    {"no alias: the real name",
     {"2", "5", "19200", "BBS", "1", "Bob Real", "", "10", "3", "0"},
     {},
     "COM1:",
     "19200",
     "Bob Real",
     "3",
     "NG",
     LineChoice{LineKind::Socket, 5}},
    {"short file", {"2", "9"}, {}, "COM1:", "", "", "", "NG", LineChoice{LineKind::Socket, 9}},
    {"a handle that is no number",
     door32("2", "sock", "1"),
     {},
     "COM1:",
     "38400",
     "Annie",
     "45",
     "GR",
     LineChoice{LineKind::Socket, -1}},
    {"an unknown comm type", door32("3", "5", "1"), {}, "", "38400", "Annie", "45", "GR", {}},
    {"an empty file", {}, {}, "", "", "", "", "NG", {}},
    {"the command line's choice stands", door32("2", "5", "1"), LineChoice{LineKind::Stdio, -1},
     "COM1:", "38400", "Annie", "45", "GR", LineChoice{LineKind::Stdio, -1}},
};

TEST(Door32, MappedOntoTheDoorSysEntries) {
  for (const MappingCase& c : kMappings) {
    SCOPED_TRACE(c.what);
    DoorHarness h;
    for (std::size_t i = 0; i < c.lines.size(); ++i) h.s.dropLines[i + 1] = c.lines[i];
    h.s.lineOverride = c.chosenBefore;
    translateDoor32(h.s);
    const auto& d = h.s.dropLines;
    EXPECT_EQ(d[1], c.port);
    EXPECT_EQ(d[2], c.speed);
    EXPECT_EQ(d[3], "8");
    EXPECT_EQ(d[10], c.name);
    EXPECT_EQ(d[19], c.minutes);
    EXPECT_EQ(d[20], c.mode);
    EXPECT_EQ(d[21], "") << "no screen length, so no paging";
    for (int i : {4, 5, 6, 7, 8, 9, 11})
      EXPECT_EQ(d[i], "") << "entry " << i << " is of no use and emptied";
    ASSERT_EQ(h.s.lineOverride.has_value(), c.line.has_value());
    if (c.line) {
      EXPECT_EQ(h.s.lineOverride->kind, c.line->kind);
      EXPECT_EQ(h.s.lineOverride->fd, c.line->fd);
    }
  }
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
  testing::SocketCaller caller;
  writeDoor32Visit(h, door32("2", std::to_string(caller.doorEnd()), "1"));
  startSession(h.s, "SKAMP.CFG");
  caller.releaseDoorEnd();
  EXPECT_EQ(h.s.localMode, 0);
  EXPECT_NE(dynamic_cast<platform::TelnetLine*>(h.s.line.get()), nullptr);
  EXPECT_EQ(h.s.callerName, "Annie");
  EXPECT_EQ(h.s.speedText, "") << "38400 is none of the five connect speeds";
  EXPECT_EQ(h.s.ansiPrefix, "\x1b");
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
  EXPECT_EQ(h.s.localMode, 1);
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
