// What the tests' fake line does beyond the contract every line keeps: the hang-up that waits
// for the typed bytes to be read, clear-to-send held down, a stalled caller who reads again, a
// line that fails, the record of how the door let go, waits on the caller's end for what the
// door does, and waits through platform::waitForInput.
#include "tests/support/fake_line.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/failure.h"
#include "platform/wait.h"

namespace test_support {
namespace {

TEST(FakeLine, AHangUpAfterTheTypedBytesComesOnceTheyAreRead) {
  FakeCaller caller;
  const auto line = caller.line();
  caller.type("Y\r");
  caller.hangUp(FakeCaller::HangUp::AfterTyped);
  EXPECT_TRUE(line->carrier()) << "the answer is still to be read";
  EXPECT_EQ(line->readByte(), 'Y');
  EXPECT_TRUE(line->carrier());
  EXPECT_EQ(line->readByte(), '\r');
  EXPECT_FALSE(line->carrier());
  EXPECT_EQ(line->readByte(), std::nullopt);
}

TEST(FakeLine, AHangUpAfterNothingTypedIsAtOnce) {
  FakeCaller caller;
  const auto line = caller.line();
  caller.hangUp(FakeCaller::HangUp::AfterTyped);
  EXPECT_FALSE(line->carrier());
}

TEST(FakeLine, ClearToSendFollowsTheCallerUntilTheLineIsGone) {
  FakeCaller caller;
  const auto line = caller.line();
  caller.setClearToSend(false);
  EXPECT_FALSE(line->clearToSend());
  caller.setClearToSend(true);
  EXPECT_TRUE(line->clearToSend());
  caller.setClearToSend(false);
  caller.hangUp();
  EXPECT_TRUE(line->clearToSend()) << "nobody waits on a line that is gone";
}

TEST(FakeLine, AStalledWriteGoesThroughWhenTheCallerReadsAgain) {
  FakeCaller caller;
  const auto line = caller.line();
  line->setWriteStallLimit(60000);
  caller.stopReading();
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    caller.resumeReading();
  });
  EXPECT_NO_THROW(line->write("late"));
  reader.join();
  EXPECT_EQ(caller.received(), "late");
  caller.clearReceived();
  line->write("next");
  EXPECT_EQ(caller.received(), "next");
}

TEST(FakeLine, TheCallerKnowsHowTheDoorLetGo) {
  const struct {
    const char* what;
    bool raise;
  } cases[] = {{"DTR raised first", true}, {"released without raising DTR", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeCaller caller;
    auto line = caller.line();
    line->write("bye");
    if (c.raise) line->raiseDtr();
    EXPECT_FALSE(caller.released());
    line->release();
    EXPECT_TRUE(caller.released());
    EXPECT_EQ(caller.dtrRaisedAtRelease(), c.raise);
    line.reset();
    EXPECT_EQ(caller.received(), "bye") << "what was sent outlives the door's end";
  }
}

TEST(FakeLine, AFailedLineRefusesEveryWrite) {
  FakeCaller caller;
  const auto line = caller.line();
  line->write("before");
  caller.failWrites();
  for (const char* bytes : {"first", "second"}) {
    try {
      line->write(bytes);
      ADD_FAILURE() << bytes << " went through";
    } catch (const platform::PlatformError& e) {
      EXPECT_EQ(e.kind, platform::FailureKind::DeviceIo) << bytes;
    }
  }
  EXPECT_EQ(caller.received(), "before");
}

// A test waits on the caller's end for what the door does in another thread: text received
// (counted, overlapping ones too) and clear-to-send found down.
TEST(FakeLine, TheCallerCanAwaitTheDoorsWritesAndLooks) {
  FakeCaller caller;
  const auto line = caller.line();
  caller.setClearToSend(false);
  std::thread door([&] {
    line->write("aa");
    for (int look = 0; look < 2; ++look) EXPECT_FALSE(line->clearToSend());
    line->write("a");
  });
  EXPECT_TRUE(caller.awaitReceived("aa", 2, 20000));
  EXPECT_TRUE(caller.awaitClearToSendRefused(2, 20000));
  door.join();
  EXPECT_FALSE(caller.awaitReceived("aa", 3, 0));
  EXPECT_FALSE(caller.awaitClearToSendRefused(3, 0));
  caller.setClearToSend(true);
  EXPECT_TRUE(line->clearToSend());
  EXPECT_FALSE(caller.awaitClearToSendRefused(3, 0)) << "a look that finds it up is no refusal";
}

TEST(FakeLine, TheDoorsEndIsGivenOnce) {
  FakeCaller caller;
  const auto line = caller.line();
  EXPECT_THROW(caller.line(), std::logic_error);
}

TEST(FakeLine, WaitForInputWakesOnATypedByteOrAHangUp) {
  platform::ManualClock clock({2000, 1, 1, 10, 0, 0, 0});
  FakeCaller caller;
  const auto line = caller.line();
  EXPECT_FALSE(platform::waitForInput({line->waitFd()}, 1, clock));
  std::thread typist([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    caller.type("k");
  });
  EXPECT_TRUE(platform::waitForInput({line->waitFd()}, -1, clock));
  typist.join();
  EXPECT_EQ(line->readByte(), 'k');
  EXPECT_FALSE(platform::waitForInput({line->waitFd()}, 1, clock)) << "read, it sleeps again";
  caller.hangUp();
  EXPECT_TRUE(platform::waitForInput({line->waitFd()}, 1, clock));
}

}  // namespace
}  // namespace test_support
