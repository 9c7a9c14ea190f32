// Whole visits of a telnet caller on a socket the board handed over: the menu, a game of a few
// moves quit with Q, the score list and the goodbye, with telnet negotiations mixed into the
// caller's keys and a byte 255 in the caller's name; and a caller who goes away in the middle
// of a round, by every way a socket or a signal can say so.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "door/terminal/hot_keys.h"
#include "platform/hangup_signal.h"
#include "tests/door/door_harness.h"
#include "tests/support/received.h"
#include "tests/support/socket_caller.h"

namespace door {
namespace {

using test_support::expectInOrder;
using test_support::kTelnetOffer;
using test_support::SocketCaller;
using test_support::telnetData;
using testing::DoorHarness;
using testing::VisitOptions;

const std::string kName("Ann\xFFLee", 7);
const std::string kEmptyTable = "\"\",0\r\n";

// Telnet as a client sends it.
std::string iac(std::initializer_list<int> bytes) {
  std::string out(1, '\xFF');
  for (int b : bytes) out += static_cast<char>(b);
  return out;
}
const std::string kDoEcho = iac({253, 1});
const std::string kWillWindowSize = iac({251, 31});
const std::string kWindowSize = iac({250, 31, 0, 80, 0, 24}) + iac({240});
const std::string kTerminalType = iac({250, 24, 0}) + "ANSI" + iac({240});
const std::string kNop = iac({241});
const std::string kCrNul("\r\0", 2);

// The board's files for a caller it hands over on a socket: DOOR.SYS still says "COM1:", as
// boards write it, and the line comes from the command line's --socket.
void writeSocketVisit(DoorHarness& h, SocketCaller& caller, const VisitOptions& o) {
  h.writeVisitFiles(o);
  std::string doorSys = h.readFile("DOOR.SYS");
  doorSys.replace(0, doorSys.find('\r'), "COM1:");
  h.writeFile("DOOR.SYS", doorSys);
  h.s.lineOverride = platform::LineChoice{platform::LineKind::Socket, caller.doorEnd()};
  caller.releaseDoorEnd();
}

TEST(SocketVisit, FromTheMenuToASavedGameWithTelnetInTheKeys) {
  DoorHarness h;
  SocketCaller caller;
  VisitOptions o;
  o.callerName = kName;
  h.writeFile("SKAMP.SCO", kEmptyTable);
  writeSocketVisit(h, caller, o);
  // Logo, title, notice; play; two moves that stay put; quit; see the scores; the list.
  caller.type(kDoEcho + kWillWindowSize + kWindowSize + kCrNul + "\r\n" + kNop + kCrNul + "1" +
              iac({253, 3}) + kCrNul + "5" + kCrNul + kTerminalType + "5" + kWindowSize + "\r\n" +
              "q" + kCrNul + "Y" + kNop + kCrNul + kCrNul + kCrNul + kCrNul);
  h.runProgram();
  ASSERT_TRUE(caller.waitForEnd(5000)) << "the door closes its end on the way out";

  const std::string wire = caller.received();
  EXPECT_NE(wire.find(" = Ann\xFF\xFFLee"), std::string::npos) << "the name goes out doubled";
  const std::string seen = telnetData(wire);
  // Every key is echoed alone: nothing of a negotiation reached an answer.
  expectInOrder(seen,
                {"Enter your selection ==> ", "1\r\n", "]uit). ", "5\r\n", "]uit). ", "5\r\n",
                 "]uit). ", "q\r\n", "Game complete.  Do you wish to see the scores (", "Y\r\n",
                 "ScamperQuarryChaser! Scores", kName, "Closing Door and Returning to "});
  EXPECT_EQ(h.readFile("SKAMP.SCO"), kEmptyTable + "\"" + kName + "\",0,\"03-14-1991\"\r\n");
  EXPECT_FALSE(h.fileExists("DPERR.LOG"));
}

// The sysop's chat reads the caller's bytes itself: negotiations never show in it, and CR NUL
// is one line end.
TEST(SocketVisit, TheChatSeesNoTelnet) {
  DoorHarness h;
  SocketCaller caller;
  writeSocketVisit(h, caller, VisitOptions{});
  startSession(h.s, "SKAMP.CFG");
  ASSERT_TRUE(caller.waitFor(kTelnetOffer, 1, 5000));
  const std::size_t before = caller.received().size();
  caller.type("h" + kNop + kDoEcho + "i" + kWindowSize + kCrNul + kTerminalType);
  h.pressKeys("\x1b[19~");  // F8 ends the chat once the caller's bytes are through
  sysopChat(h.s);
  const std::string red = "\x1b[1;31;40m", green = "\x1b[1;32;40m";
  EXPECT_TRUE(caller.waitFor("Press <ENTER> to continue...\r\n\r\n\r\n", 1, 5000));
  EXPECT_EQ(caller.received().substr(before),
            "\r\n\r\n" + green + "Sysop CHAT active...\r\n\r\n" + red + "h" + red + "i" + red +
                "\r\n\r\n" + green +
                "Sysop CHAT Deactivated.  Press <ENTER> to continue...\r\n\r\n\r\n");
}

struct HangUpCase {
  const char* what;
  SocketCaller::Kind kind;
  void (*hangUp)(SocketCaller&);
};

const HangUpCase kHangUps[] = {
    {"closed", SocketCaller::Kind::Unix, [](SocketCaller& c) { c.hangUp(); }},
    {"end of input", SocketCaller::Kind::Tcp, [](SocketCaller& c) { c.endOutput(); }},
    {"reset", SocketCaller::Kind::Tcp, [](SocketCaller& c) { c.reset(); }},
    {"SIGHUP", SocketCaller::Kind::Unix, [](SocketCaller&) { kill(getpid(), SIGHUP); }},
    {"SIGTERM", SocketCaller::Kind::Unix, [](SocketCaller&) { kill(getpid(), SIGTERM); }},
};

// The door waits for the first move of the first round when the caller goes. It takes the
// carrier-lost exit: the local message, the line released, nothing logged, nothing saved.
TEST(SocketVisit, AHangUpInTheMiddleOfARoundIsLostCarrier) {
  platform::installHangupSignals();
  for (const HangUpCase& c : kHangUps) {
    SCOPED_TRACE(c.what);
    DoorHarness h;
    platform::SystemClock clock;  // a real wait, so the caller's going is what ends it
    h.s.clock = &clock;
    SocketCaller caller(c.kind);
    h.writeFile("SKAMP.SCO", kEmptyTable);
    writeSocketVisit(h, caller, VisitOptions{});
    caller.type("\r\r\r1\r");
    std::thread door([&] { h.runProgram(); });
    const bool waiting = caller.waitFor("]uit). ", 1, 20000);
    if (waiting && h.s.line) c.hangUp(caller);
    door.join();
    ASSERT_TRUE(waiting);

    EXPECT_EQ(h.s.line, nullptr);
    // Column 20 centres the message with the ten-letter board name.
    EXPECT_EQ(h.s.console->screen.rowText(5).substr(0, 60),
              std::string(19, ' ') + "Carrier Dropped - Returning to The Quarry");
    EXPECT_EQ(h.readFile("SKAMP.SCO"), kEmptyTable);
    EXPECT_FALSE(h.fileExists("DPERR.LOG"));
    EXPECT_FALSE(platform::hangupSignalled()) << "a released line watches no more";
  }
}

}  // namespace
}  // namespace door
