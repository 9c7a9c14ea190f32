// What every kind of caller's line promises the door, run against each implementation from one
// table: a device opened by name (a pseudo-terminal), standard I/O (a pseudo-terminal put on
// descriptors 0 and 1), a telnet socket, a descriptor the board hands over (a pseudo-terminal's
// slave) and the tests' in-memory fake. The test plays the caller at the far end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/caller_line.h"
#include "platform/caller_line_factory.h"
#include "platform/failure.h"
#include "tests/support/fake_line.h"
#include "tests/support/pty.h"
#include "tests/support/received.h"
#include "tests/support/sockets.h"

namespace platform {
namespace {

// The caller's end of a line under test.
class FarEnd {
 public:
  virtual ~FarEnd() = default;
  virtual void send(const std::string& bytes) = 0;
  // What the caller has been sent, waiting up to a second for each byte.
  virtual std::string receive(std::size_t count) = 0;
  virtual void hangUp() = 0;
  // The caller takes nothing more. A real far end simply stops reading; the fake is told.
  virtual void stopReading() {}
  // A descriptor open on the door's side of the line.
  virtual int doorsFile() const = 0;
};

class PtyEnd : public FarEnd {
 public:
  explicit PtyEnd(test_support::Pty::Slave slave) : pty_(slave) {}
  void send(const std::string& bytes) override { pty_.type(bytes); }
  std::string receive(std::size_t count) override {
    return test_support::readUpTo(pty_.master(), count);
  }
  void hangUp() override { pty_.closeMaster(); }
  int doorsFile() const override { return pty_.slave(); }
  const test_support::Pty& pty() const { return pty_; }

 private:
  test_support::Pty pty_;
};

// The pseudo-terminal on standard input and output while it lives; the test's own come back
// after.
class StdioEnd : public PtyEnd {
 public:
  StdioEnd() : PtyEnd(test_support::Pty::Slave::Held) {
    std::fflush(stdout);  // nothing of the test's own output may reach the caller
    savedIn_ = dup(STDIN_FILENO);
    savedOut_ = dup(STDOUT_FILENO);
    if (savedIn_ < 0 || savedOut_ < 0 || dup2(pty().slave(), STDIN_FILENO) < 0 ||
        dup2(pty().slave(), STDOUT_FILENO) < 0)
      throw std::runtime_error("no standard I/O to stand in for");
  }
  ~StdioEnd() override {
    dup2(savedIn_, STDIN_FILENO);
    dup2(savedOut_, STDOUT_FILENO);
    ::close(savedIn_);
    ::close(savedOut_);
  }

 private:
  int savedIn_ = -1;
  int savedOut_ = -1;
};

class SocketEnd : public FarEnd {
 public:
  SocketEnd() : ends_(test_support::connectedSockets(test_support::SocketKind::Unix)) {
    if (!ends_.ok()) throw std::runtime_error("no socket pair");
    doorsCopy_ = dup(ends_.door);
  }
  ~SocketEnd() override {
    hangUp();
    ::close(doorsCopy_);
  }
  // Given to the line, which closes it.
  int door() const { return ends_.door; }
  void send(const std::string& bytes) override {
    if (::send(ends_.caller, bytes.data(), bytes.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(bytes.size()))
      throw std::runtime_error("the caller cannot send");
  }
  std::string receive(std::size_t count) override {
    return test_support::readUpTo(ends_.caller, count);
  }
  void hangUp() override {
    if (ends_.caller >= 0) ::close(ends_.caller);
    ends_.caller = -1;
  }
  int doorsFile() const override { return doorsCopy_; }

 private:
  test_support::SocketEnds ends_;
  int doorsCopy_ = -1;
};

class FakeEnd : public FarEnd {
 public:
  FakeEnd() {
    if (pipe2(doorsFile_, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
    caller.setCallersFile(doorsFile_[1]);
  }
  ~FakeEnd() override {
    ::close(doorsFile_[0]);
    ::close(doorsFile_[1]);
  }
  void send(const std::string& bytes) override { caller.type(bytes); }
  std::string receive(std::size_t count) override {
    std::string got = caller.received().substr(taken_, count);
    taken_ += got.size();
    return got;
  }
  void hangUp() override { caller.hangUp(); }
  void stopReading() override { caller.stopReading(); }
  int doorsFile() const override { return doorsFile_[1]; }

  test_support::FakeCaller caller;

 private:
  std::size_t taken_ = 0;
  int doorsFile_[2] = {-1, -1};
};

struct LineUnderTest {
  std::unique_ptr<FarEnd> far;  // outlives the line: standard I/O comes back after its release
  std::unique_ptr<CallerLine> line;
};

LineUnderTest deviceByName() {
  auto far = std::make_unique<PtyEnd>(test_support::Pty::Slave::Held);
  auto line = openCallerLine(far->pty().slavePath() + ":");
  return {std::move(far), std::move(line)};
}

LineUnderTest standardIo() {
  auto far = std::make_unique<StdioEnd>();
  auto line = takeCallerLine({LineKind::Stdio, -1});
  return {std::move(far), std::move(line)};
}

LineUnderTest telnetSocket() {
  auto far = std::make_unique<SocketEnd>();
  auto line = takeCallerLine({LineKind::Socket, far->door()});
  // The offer is the telnet line's own business; the cases start after it.
  if (far->receive(test_support::kTelnetOffer.size()) != test_support::kTelnetOffer)
    throw std::runtime_error("no telnet offer");
  return {std::move(far), std::move(line)};
}

LineUnderTest handedOverDescriptor() {
  auto far = std::make_unique<PtyEnd>(test_support::Pty::Slave::Held);
  auto line = takeCallerLine({LineKind::Serial, dup(far->pty().slave())});
  return {std::move(far), std::move(line)};
}

LineUnderTest fake() {
  auto far = std::make_unique<FakeEnd>();
  auto line = far->caller.line();
  return {std::move(far), std::move(line)};
}

struct Kind {
  const char* name;
  LineUnderTest (*make)();
  bool telnet;  // 255 doubled on the way out, IAC IAC taken as 255 on the way in
  // A pseudo-terminal flushes its slave's input as the master closes; a socket and the fake
  // keep what was sent.
  bool keepsBytesPastHangUp;
};

const Kind kKinds[] = {
    {"DeviceByName", &deviceByName, false, false},
    {"StandardIo", &standardIo, false, false},
    {"TelnetSocket", &telnetSocket, true, true},
    {"HandedOverDescriptor", &handedOverDescriptor, false, false},
    {"Fake", &fake, false, true},
};

class CallerLineContract : public testing::TestWithParam<Kind> {
 protected:
  void SetUp() override { ASSERT_NO_THROW(made_ = GetParam().make()); }
  void TearDown() override {
    made_.line.reset();
    made_.far.reset();
  }

  // Up to count bytes the door reads, waiting up to a second for each.
  std::string doorReads(std::size_t count) {
    std::string got;
    while (got.size() < count) {
      const auto byte = line().readByte(1000);
      if (!byte) break;
      got += static_cast<char>(*byte);
    }
    return got;
  }
  bool wakes(int timeoutMs) {
    pollfd p{line().waitFd(), POLLIN, 0};
    return poll(&p, 1, timeoutMs) == 1;
  }

  CallerLine& line() { return *made_.line; }
  FarEnd& far() { return *made_.far; }

 private:
  LineUnderTest made_;
};

TEST_P(CallerLineContract, AHangUpDropsCarrierAndWakesAWait) {
  EXPECT_TRUE(line().carrier());
  EXPECT_FALSE(wakes(0)) << "nothing to wake for yet";
  far().hangUp();
  ASSERT_TRUE(wakes(5000));
  EXPECT_FALSE(line().carrier());
  EXPECT_NO_THROW(line().write("into the void\r\n")) << "a hang-up only drops carrier";
  EXPECT_EQ(line().readByte(), std::nullopt);
  EXPECT_FALSE(line().carrier()) << "and carrier does not come back";
}

TEST_P(CallerLineContract, BytesSentBeforeAHangUpCanStillBeRead) {
  if (!GetParam().keepsBytesPastHangUp)
    GTEST_SKIP() << "the kernel flushes a pseudo-terminal's input as its master closes";
  far().send("abc");
  far().hangUp();
  ASSERT_TRUE(wakes(5000));
  EXPECT_FALSE(line().carrier()) << "noticing the hang-up must not lose the bytes";
  EXPECT_EQ(doorReads(4), "abc");
  EXPECT_FALSE(line().carrier());
}

TEST_P(CallerLineContract, ByteTwoFiftyFiveIsDoubledOnTelnetOnly) {
  const bool telnet = GetParam().telnet;
  line().write(
      std::string("a\xFF"
                  "b",
                  3));
  const std::string sent = telnet ? std::string(
                                        "a\xFF\xFF"
                                        "b",
                                        4)
                                  : std::string(
                                        "a\xFF"
                                        "b",
                                        3);
  EXPECT_EQ(far().receive(sent.size()), sent);

  far().send(
      std::string("\xFF\xFF"
                  "c",
                  3));
  const std::string read = telnet ? std::string(
                                        "\xFF"
                                        "c",
                                        2)
                                  : std::string(
                                        "\xFF\xFF"
                                        "c",
                                        3);
  EXPECT_EQ(doorReads(read.size()), read);
  EXPECT_EQ(line().readByte(), std::nullopt);
}

// None of these lines has modem lines (a pseudo-terminal, a socket, the fake left alone).
TEST_P(CallerLineContract, WithoutModemLinesClearToSendIsAlwaysUp) {
  EXPECT_TRUE(line().clearToSend());
  line().write("x");
  EXPECT_EQ(far().receive(1), "x");
  EXPECT_NO_THROW(line().raiseDtr()) << "nothing to raise is no failure";
  EXPECT_TRUE(line().clearToSend());
  EXPECT_TRUE(line().carrier()) << "raising DTR does not hang up";
  far().hangUp();
  EXPECT_FALSE(line().carrier());
  EXPECT_TRUE(line().clearToSend()) << "a line that is gone must not stall the writer";
}

TEST_P(CallerLineContract, AWriteToAStalledReaderFailsInsteadOfHanging) {
  line().setWriteStallLimit(200);
  far().stopReading();
  const std::string big(4 << 20, 'x');  // more than any of these lines buffers
  try {
    line().write(big);
    FAIL() << "a caller who never reads took everything";
  } catch (const PlatformError& e) {
    EXPECT_EQ(e.kind, FailureKind::DeviceIo);
  }
  EXPECT_NO_THROW(line().write("later")) << "dropped at once after the stall";
  EXPECT_TRUE(line().carrier()) << "the caller is still there, only not reading";
}

TEST_P(CallerLineContract, AByteWakesAWaitAndIsReadOnce) {
  ASSERT_GE(line().waitFd(), 0);
  EXPECT_FALSE(wakes(0));
  EXPECT_EQ(line().readByte(), std::nullopt);
  far().send("x");
  ASSERT_TRUE(wakes(5000));
  EXPECT_EQ(line().readByte(), 'x');
  EXPECT_EQ(line().readByte(), std::nullopt);
  EXPECT_FALSE(wakes(0)) << "nothing is left to wake for";
}

TEST_P(CallerLineContract, AReadWaitsForAByteUpToItsDeadline) {
  EXPECT_EQ(line().readByte(20), std::nullopt) << "nothing came in time";
  std::thread caller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    far().send("y");
  });
  const auto byte = line().readByte(10000);
  caller.join();
  EXPECT_EQ(byte, 'y');
}

TEST_P(CallerLineContract, TheCallersFileIsKnownUntilRelease) {
  int unrelated[2];
  ASSERT_EQ(pipe2(unrelated, O_CLOEXEC), 0);
  EXPECT_TRUE(line().isCallersFile(far().doorsFile()));
  EXPECT_FALSE(line().isCallersFile(unrelated[1]));
  line().release();
  EXPECT_FALSE(line().isCallersFile(far().doorsFile())) << "a released line is nobody's";
  EXPECT_EQ(line().waitFd(), -1);
  EXPECT_FALSE(line().carrier());
  EXPECT_EQ(line().readByte(), std::nullopt);
  EXPECT_THROW(line().write("x"), PlatformError);
  EXPECT_NO_THROW(line().release()) << "a second release changes nothing";
  ::close(unrelated[0]);
  ::close(unrelated[1]);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, CallerLineContract, testing::ValuesIn(kKinds),
                         [](const testing::TestParamInfo<Kind>& info) { return info.param.name; });

}  // namespace
}  // namespace platform
