// The door's use of its line, on the tests' fake line: every way out of a visit raises DTR
// before it lets go of the line, so the board keeps the caller; and output waits while the far
// end holds clear-to-send down.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "door/foundation/session.h"
#include "door/program/error_trap.h"
#include "door/terminal/hot_keys.h"
#include "door/terminal/input.h"
#include "door/terminal/output.h"
#include "door/terminal/time_limit.h"
#include "tests/door/door_harness.h"
#include "tests/support/fake_line.h"

namespace door {
namespace {

using testing::DoorHarness;
using testing::plainCaller;

TEST(CallerLine, TheDropFilesPortIsOpenedWithItsSettings) {
  DoorHarness h;
  std::string openText;
  const auto open = h.s.openLine;
  h.s.openLine = [&openText, open](const std::string& text) {
    openText = text;
    return open(text);
  };
  h.startCaller(plainCaller());
  EXPECT_EQ(openText, h.caller.devicePath() + ":2400,N,8,1,CS,DS,CD");
  EXPECT_NE(h.s.line, nullptr);
}

TEST(CallerLine, EveryExitRaisesDtrThenLetsGo) {
  const struct {
    const char* what;
    std::function<void(DoorHarness&)> leave;
  } exits[] = {
      {"the goodbye", [](DoorHarness& h) { closeDoor(h.s); }},
      {"the sysop's F10", [](DoorHarness& h) { returnToBbs(h.s); }},
      {"the time limit",
       [](DoorHarness& h) {
         h.s.sessionEnd = secondsOfDay(h.s) - 1;
         checkTimeLimit(h.s);
       }},
      {"carrier lost",
       [](DoorHarness& h) {
         h.caller.hangUp();
         checkCarrier(h.s);
       }},
      {"the idle time-out", [](DoorHarness& h) { ask(h.s); }},
      {"the error trap", [](DoorHarness& h) { errorTrap(h.s, 53, kLocationInstructions); }},
  };
  for (const auto& e : exits) {
    SCOPED_TRACE(e.what);
    DoorHarness h;
    h.startCaller(plainCaller());
    EXPECT_TRUE(h.endsProgram([&] { e.leave(h); }));
    EXPECT_EQ(h.s.line, nullptr);
    EXPECT_TRUE(h.caller.fake().released());
    EXPECT_TRUE(h.caller.fake().dtrRaisedAtRelease());
  }
}

// The far end holds clear-to-send down for a while: nothing goes out until it comes up, and
// then the line goes out once, whole.
TEST(CallerLine, OutputWaitsForClearToSend) {
  DoorHarness h;
  h.startCaller(plainCaller());
  test_support::FakeCaller& caller = h.caller.fake();
  caller.clearReceived();
  caller.setClearToSend(false);
  std::string sentWhileHeld = "(not looked at)";
  bool doorWaited = false;
  std::thread modem([&] {
    // The door has found it down more than once: it is waiting, not writing.
    doorWaited = caller.awaitClearToSendRefused(2, 20000);
    sentWhileHeld = caller.received();
    caller.setClearToSend(true);
  });
  sendLine(h.s, "Hello");
  modem.join();
  EXPECT_TRUE(doorWaited);
  EXPECT_EQ(sentWhileHeld, "");
  EXPECT_EQ(caller.received(), "Hello\r\n");
}

}  // namespace
}  // namespace door
