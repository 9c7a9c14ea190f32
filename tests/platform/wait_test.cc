// The poll()-based wait over pipes, with the system clock and with a manual one.
#include "platform/wait.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>

namespace platform {
namespace {

class PipeWait : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(pipe2(p_, O_CLOEXEC), 0); }
  void TearDown() override {
    for (int fd : p_)
      if (fd >= 0) ::close(fd);
  }
  void closeWriter() {
    ::close(p_[1]);
    p_[1] = -1;
  }
  int reader() const { return p_[0]; }
  int writer() const { return p_[1]; }

  // Real time a wait took, in milliseconds.
  template <typename F>
  static double elapsedMs(F f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  }

  SystemClock system_;
  int p_[2] = {-1, -1};
};

TEST_F(PipeWait, DataMakesItReady) {
  ASSERT_EQ(::write(writer(), "x", 1), 1);
  EXPECT_TRUE(waitForInput({reader()}, 5, system_));
  EXPECT_TRUE(waitForInput({-1, reader()}, -1, system_)) << "-1 descriptors are skipped";
}

TEST_F(PipeWait, NothingTimesOutAfterTheTimeOut) {
  bool ready = true;
  const double ms = elapsedMs([&] { ready = waitForInput({reader(), -1}, 0.05, system_); });
  EXPECT_FALSE(ready);
  // A lower bound only: the wait must not end before its time-out.
  EXPECT_GE(ms, 50.0) << "the time-out is rounded up, never down";
  EXPECT_FALSE(waitForInput({reader()}, 0, system_));
  EXPECT_FALSE(waitForInput({reader()}, 0.0001, system_));
}

void onAlarm(int) {}

TEST_F(PipeWait, ASignalDoesNotCutTheWaitShort) {
  struct sigaction sa {};
  sa.sa_handler = onAlarm;  // no SA_RESTART: poll() fails with EINTR
  struct sigaction old {};
  ASSERT_EQ(sigaction(SIGALRM, &sa, &old), 0);
  itimerval tick{{0, 10000}, {0, 10000}};
  ASSERT_EQ(setitimer(ITIMER_REAL, &tick, nullptr), 0);
  bool ready = true;
  const double ms = elapsedMs([&] { ready = waitForInput({reader()}, 0.1, system_); });
  itimerval off{};
  setitimer(ITIMER_REAL, &off, nullptr);
  sigaction(SIGALRM, &old, nullptr);
  EXPECT_FALSE(ready);
  EXPECT_GE(ms, 100.0);
}

TEST_F(PipeWait, OnlyNegativeDescriptorsJustWait) {
  EXPECT_FALSE(waitForInput({-1, -1}, 0.01, system_));
  EXPECT_FALSE(waitForInput({}, 0.01, system_));
}

TEST_F(PipeWait, APipeAtEndOfFileCountsAsReady) {
  // The caller must read the end of file and drop the descriptor, or its loop never sleeps.
  closeWriter();
  EXPECT_TRUE(waitForInput({reader()}, 5, system_));
  char c;
  EXPECT_EQ(::read(reader(), &c, 1), 0);
}

TEST_F(PipeWait, ManualClockJumpsOverAWaitNobodyEnds) {
  ManualClock clock(WallTime{2026, 3, 14, 10, 0, 0, 0.25});
  EXPECT_FALSE(waitForInput({reader()}, 300, clock));
  EXPECT_EQ(clock.timeText(), "10:05:00");
  EXPECT_DOUBLE_EQ(clock.now().fraction, 0.25);

  ASSERT_EQ(::write(writer(), "x", 1), 1);
  EXPECT_TRUE(waitForInput({reader()}, 300, clock));
  EXPECT_EQ(clock.timeText(), "10:05:00") << "a wait that input ends moves nothing";
}

}  // namespace
}  // namespace platform
