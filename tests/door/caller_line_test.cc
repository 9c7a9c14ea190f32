// The door's use of its line, on the tests' fake line: every way out of a visit raises DTR
// before it lets go of the line, so the board keeps the caller; and output waits while the far
// end holds clear-to-send down.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "door/error_trap.h"
#include "door/session.h"
#include "door/terminal/hot_keys.h"
#include "door/terminal/input.h"
#include "door/terminal/output.h"
#include "door/terminal/time_limit.h"
#include "tests/door/door_harness.h"
#include "tests/support/fake_line.h"

namespace door {
namespace {

using test_support::FakeCaller;
using testing::DoorHarness;
using testing::plainCaller;

// A caller's visit started on the fake line in place of the port the drop file names.
void startOnFake(DoorHarness& h, FakeCaller& caller, std::string* openText = nullptr) {
  h.s.openLine = [&caller, openText](const std::string& text) {
    if (openText) *openText = text;
    return caller.line();
  };
  h.startCaller(plainCaller());
}

TEST(CallerLine, TheDropFilesPortIsOpenedWithItsSettings) {
  DoorHarness h;
  FakeCaller caller;
  std::string openText;
  startOnFake(h, caller, &openText);
  EXPECT_EQ(openText, h.caller.devicePath() + ":2400,N,8,1,CS,DS,CD");
  EXPECT_NE(h.s.line, nullptr);
}

TEST(CallerLine, EveryExitRaisesDtrThenLetsGo) {
  const struct {
    const char* what;
    std::function<void(DoorHarness&, FakeCaller&)> leave;
  } exits[] = {
      {"the goodbye", [](DoorHarness& h, FakeCaller&) { closeDoor(h.s); }},
      {"the sysop's F10", [](DoorHarness& h, FakeCaller&) { returnToBbs(h.s); }},
      {"the time limit",
       [](DoorHarness& h, FakeCaller&) {
         h.s.sessionEnd = secondsOfDay(h.s) - 1;
         checkTimeLimit(h.s);
       }},
      {"carrier lost",
       [](DoorHarness& h, FakeCaller& caller) {
         caller.hangUp();
         checkCarrier(h.s);
       }},
      {"the idle time-out", [](DoorHarness& h, FakeCaller&) { readLine(h.s); }},
      {"the error trap",
       [](DoorHarness& h, FakeCaller&) { errorTrap(h.s, 53, kLocationInstructions); }},
  };
  for (const auto& e : exits) {
    SCOPED_TRACE(e.what);
    DoorHarness h;
    FakeCaller caller;
    startOnFake(h, caller);
    EXPECT_TRUE(h.endsProgram([&] { e.leave(h, caller); }));
    EXPECT_EQ(h.s.line, nullptr);
    EXPECT_TRUE(caller.released());
    EXPECT_TRUE(caller.dtrRaisedAtRelease());
  }
}

// The far end holds clear-to-send down for a while: nothing goes out until it comes up, and
// then the line goes out once, whole.
TEST(CallerLine, OutputWaitsForClearToSend) {
  DoorHarness h;
  FakeCaller caller;
  startOnFake(h, caller);
  caller.clearReceived();
  caller.setClearToSend(false);
  std::string sentWhileHeld = "(not looked at)";
  std::thread modem([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    sentWhileHeld = caller.received();
    caller.setClearToSend(true);
  });
  sendLine(h.s, "Hello");
  modem.join();
  EXPECT_EQ(sentWhileHeld, "");
  EXPECT_EQ(caller.received(), "Hello\r\n");
}

}  // namespace
}  // namespace door
