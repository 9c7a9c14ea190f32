// The caller's line on a device opened by name, over a real pseudo-terminal pair: the door
// holds the slave through DeviceLine, the test plays the caller on the master.
#include "platform/device_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/caller_line_factory.h"
#include "platform/failure.h"
#include "tests/support/pty.h"

namespace platform {
namespace {

class PtyLine : public testing::Test {
 protected:
  // What the caller receives, waiting up to a second for each byte.
  std::string callerReads(std::size_t count) {
    return test_support::readUpTo(pty_.master(), count);
  }

  void callerSends(const std::string& bytes) {
    ASSERT_EQ(::write(pty_.master(), bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
  }

  // Bytes the door reads, waiting up to a second for each.
  std::string doorReads(CallerLine& line, std::size_t count) {
    std::string got;
    while (got.size() < count) {
      const auto byte = line.readByte(1000);
      if (!byte) break;
      got += static_cast<char>(*byte);
    }
    return got;
  }

  termios masterSettings() {
    termios t{};
    EXPECT_EQ(tcgetattr(pty_.master(), &t), 0);
    return t;
  }

  // The door opens the slave by name; nothing holds it on this side.
  test_support::Pty pty_{test_support::Pty::Slave::Closed};
};

TEST_F(PtyLine, BytesPassBothWaysUnchanged) {
  DeviceLine line(pty_.slavePath() + ":2400,N,8,1,CS,DS,CD");
  ASSERT_GE(line.waitFd(), 0);
  EXPECT_EQ(line.readByte(), std::nullopt);
  EXPECT_EQ(line.readByte(20), std::nullopt) << "nothing sent, so the wait runs out";

  std::string all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  // Raw mode: no CR/LF translation, no signals on 3 or 26, no flow control on 17/19.
  line.write(all);
  EXPECT_EQ(callerReads(all.size()), all);

  const std::string in = std::string("\0\xff\x1b\r\n\x03\x11\x13", 8);
  callerSends(in);
  EXPECT_EQ(doorReads(line, in.size()), in);
  EXPECT_EQ(line.readByte(), std::nullopt);
}

struct SettingsCase {
  const char* settings;
  long bps;
  speed_t speed;
  tcflag_t size;
  tcflag_t parity;  // PARENB, PARODD, CMSPAR as set
  bool twoStop;
};

const SettingsCase kSettingsCases[] = {
    {":2400,E,7,1,CS,DS,CD", 2400, B2400, CS7, PARENB, false},
    {":19200,N,8,1,CS,DS,CD", 19200, B19200, CS8, 0, false},
    {":300,O,8,2", 300, B300, CS8, PARENB | PARODD, true},
    {":1200,M,6,1", 1200, B1200, CS6, PARENB | PARODD | CMSPAR, false},
    {":9600,S,5,1", 9600, B9600, CS5, PARENB | CMSPAR, false},
};

TEST(LineSettings, ParityAndDataBitsAreSet) {
  // A pseudo-terminal forces 8 data bits and no parity, so these are checked on the record.
  for (const SettingsCase& c : kSettingsCases) {
    termios t{};
    t.c_cflag = CS8 | PARENB | PARODD | CMSPAR | CSTOPB | HUPCL | CRTSCTS;
    t.c_lflag = ICANON | ECHO | ISIG;
    t.c_iflag = IXON | ICRNL;
    const OpenText o = parseOpenText(std::string("/dev/x") + c.settings);
    makeLineSettings(t, &o);
    EXPECT_EQ(t.c_cflag & CSIZE, c.size) << c.settings;
    EXPECT_EQ(t.c_cflag & (PARENB | PARODD | CMSPAR), c.parity) << c.settings;
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStop) << c.settings;
    EXPECT_EQ(cfgetospeed(&t), c.speed) << c.settings;
    EXPECT_EQ(t.c_cflag & (HUPCL | CRTSCTS), 0u) << c.settings;
    EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), CLOCAL | CREAD) << c.settings;
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u) << c.settings;
    EXPECT_EQ(t.c_iflag & (IXON | ICRNL), 0u) << c.settings;
  }
}

TEST_F(PtyLine, SpeedAndStopBitsReachTheDevice) {
  for (const SettingsCase& c : kSettingsCases) {
    DeviceLine line(pty_.slavePath() + c.settings);
    const termios t = masterSettings();
    EXPECT_EQ(cfgetospeed(&t), c.speed) << c.settings;
    EXPECT_EQ(cfgetispeed(&t), c.speed) << c.settings;
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStop) << c.settings;
    EXPECT_EQ(t.c_cflag & HUPCL, 0u) << "closing would drop DTR";
    EXPECT_NE(t.c_cflag & CLOCAL, 0u) << c.settings;
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u) << c.settings;
    EXPECT_EQ(line.speed(), c.bps);
  }
}

TEST_F(PtyLine, NoSpeedKeepsTheDeviceSpeed) {
  termios t = masterSettings();
  cfsetspeed(&t, B1200);
  ASSERT_EQ(tcsetattr(pty_.master(), TCSANOW, &t), 0);
  DeviceLine line(pty_.slavePath() + ":,N,8,1,CS,DS,CD");
  EXPECT_EQ(line.speed(), 0);
  t = masterSettings();
  EXPECT_EQ(cfgetospeed(&t), B1200);
}

TEST_F(PtyLine, CarrierAndClearToSendUntilTheCallerHangsUp) {
  DeviceLine line(pty_.slavePath() + ":");
  EXPECT_TRUE(line.carrier());
  EXPECT_TRUE(line.clearToSend());

  pty_.closeMaster();

  EXPECT_FALSE(line.carrier());
  EXPECT_TRUE(line.clearToSend()) << "a line that is gone must not stall the writer";
  EXPECT_NO_THROW(line.write("into the void\r\n"));
  EXPECT_EQ(line.readByte(), std::nullopt);
  EXPECT_FALSE(line.carrier());
}

TEST_F(PtyLine, AWriteNoticesTheHangUpFirst) {
  DeviceLine line(pty_.slavePath());
  pty_.closeMaster();
  EXPECT_NO_THROW(line.write("hello"));
  EXPECT_FALSE(line.carrier());
  EXPECT_EQ(line.readByte(), std::nullopt);
}

// The door's last steps on its way out: DTR raised (nothing to raise on a pseudo-terminal,
// which must not fail), then the release, which leaves the device set so that closing it
// dropped no DTR, and after which the line is gone for the door.
TEST_F(PtyLine, ReleasedWithDtrKeptTheLineIsGone) {
  termios t = masterSettings();
  t.c_cflag |= HUPCL;  // as a serial port starts out
  ASSERT_EQ(tcsetattr(pty_.master(), TCSANOW, &t), 0);
  DeviceLine line(pty_.slavePath() + ":2400");
  EXPECT_NO_THROW(line.raiseDtr());
  EXPECT_TRUE(line.carrier()) << "raising DTR does not hang up";
  line.release();
  EXPECT_EQ(masterSettings().c_cflag & HUPCL, 0u) << "closing would drop DTR";
  EXPECT_EQ(line.waitFd(), -1);
  EXPECT_FALSE(line.carrier());
  EXPECT_EQ(line.readByte(), std::nullopt);
  EXPECT_THROW(line.write("x"), PlatformError);
  EXPECT_NO_THROW(line.release()) << "a second release changes nothing";
}

TEST_F(PtyLine, AFullLineIsWaitedForNotLost) {
  DeviceLine line(pty_.slavePath());
  // Far more than a pty buffers: the writer has to wait for the caller to read.
  const std::string big(256 * 1024, 'x');
  std::string got;
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    line.write(big);
    _exit(0);
  }
  got = callerReads(big.size());
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(got.size(), big.size());
}

// A device that fails to open leaves nothing held: a device refused after its lock was taken
// (not a terminal) can be locked by the next program at once.
TEST(DeviceLineOpen, FailuresHaveTheirKindsAndHoldNothing) {
  const struct {
    const char* text;
    FailureKind kind;
  } cases[] = {
      {"/nonexistent/tty:2400", FailureKind::FileNotFound},
      {"/dev/null:2400", FailureKind::DeviceUnavailable},
      {"COM0:2400", FailureKind::BadFileName},
      {"/dev/null:2401", FailureKind::BadMode},
  };
  for (const auto& c : cases) {
    std::unique_ptr<CallerLine> line;
    try {
      line = openCallerLine(c.text);
      ADD_FAILURE() << c.text << ": opened";
    } catch (const PlatformError& e) {
      EXPECT_EQ(e.kind, c.kind) << c.text;
    }
    EXPECT_EQ(line, nullptr) << c.text;
  }
  const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(null, 0);
  EXPECT_EQ(flock(null, LOCK_EX | LOCK_NB), 0) << "the refused device's lock was kept";
  close(null);
}

// A second door given the same port (a node's drop file naming another node's line) is refused
// before it does anything to the device: nothing written, the settings the first door made kept.
// The port is free again, lock and exclusive mode gone, once the first door lets go of it.
TEST(OneLineOneDoor, ASecondOpenOfTheSamePortIsRefusedUntouched) {
  test_support::Pty pty;  // held here, as the caller's modem would keep its side
  auto first = std::make_unique<DeviceLine>(pty.slavePath() + ":2400");
  int exclusive = 0;
  ASSERT_EQ(ioctl(pty.slave(), TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 1) << "other programs are kept off the line too";
  termios before{};
  ASSERT_EQ(tcgetattr(pty.slave(), &before), 0);

  try {
    DeviceLine second(pty.slavePath() + ":9600,E,7,1");
    FAIL() << "the second door opened the line";
  } catch (const PlatformError& e) {
    EXPECT_EQ(e.kind, FailureKind::DeviceUnavailable);
    EXPECT_EQ(e.doing, "opening " + pty.slavePath());
    EXPECT_EQ(e.reason, "in use by another door");
  }
  EXPECT_EQ(test_support::readUpTo(pty.master(), 1, 100), "") << "the caller got nothing";
  termios after{};
  ASSERT_EQ(tcgetattr(pty.slave(), &after), 0);
  EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);

  first->write("still mine");  // the first door keeps its caller
  EXPECT_EQ(test_support::readUpTo(pty.master(), 10), "still mine");

  first->release();
  ASSERT_EQ(ioctl(pty.slave(), TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0) << "the next door may open the port";
  EXPECT_NO_THROW(DeviceLine second(pty.slavePath()));
}

// Root passes TIOCEXCL, so the lock above is what stops a second door run as root. A door run as
// an ordinary user is stopped by the exclusive mode already, with the same report.
TEST(OneLineOneDoor, AnOrdinaryUserIsRefusedTheSameWay) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the second door as another user";
  test_support::Pty pty;
  ASSERT_EQ(fchmod(pty.slave(), 0666), 0);
  DeviceLine first(pty.slavePath());
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(10);
    try {
      DeviceLine second(pty.slavePath());
      _exit(11);
    } catch (const PlatformError& e) {
      if (e.kind != FailureKind::DeviceUnavailable) _exit(12);
      if (e.reason != "in use by another door") _exit(13);
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(test_support::readUpTo(pty.master(), 1, 100), "");
}

// A caller who stops reading: the write that finds the line full for the stall limit fails
// (error 57 to the door), and from then on the line takes nothing, so the error trap's messages
// and the exit cost no second stall. The next door on the port starts afresh.
TEST(StalledCaller, AfterOneStallEveryWriteIsDroppedAtOnce) {
  test_support::Pty pty;
  auto line = std::make_unique<DeviceLine>(pty.slavePath());
  line->setWriteStallLimit(200);
  const std::string big(256 * 1024, 'x');  // far more than a pty buffers
  try {
    line->write(big);
    FAIL() << "a caller who never reads took everything";
  } catch (const PlatformError& e) {
    EXPECT_EQ(e.kind, FailureKind::DeviceIo);
  }
  // Still full: a write that tried would stall and fail again.
  EXPECT_NO_THROW(line->write("later"));
  EXPECT_NO_THROW(line->write(big));
  EXPECT_TRUE(line->carrier()) << "the caller is still there, only not reading";

  const std::string got = test_support::readUpTo(pty.master(), big.size(), 200);
  EXPECT_GT(got.size(), 0u);
  EXPECT_EQ(got.find_first_not_of('x'), std::string::npos) << "nothing after the stall went out";

  line->release();
  line = std::make_unique<DeviceLine>(pty.slavePath());
  line->write("again");
  EXPECT_EQ(test_support::readUpTo(pty.master(), 5), "again");
}

}  // namespace
}  // namespace platform
