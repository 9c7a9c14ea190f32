// Lines a board hands the door already connected: a telnet socket (over a Unix socket pair and
// over TCP on the loopback, which can also be reset), standard input and output on a
// pseudo-terminal, and an inherited descriptor; and a board's stop signals taken as the caller
// going away. The test plays the board's far end.
#include "platform/handed_over_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "platform/caller_line_factory.h"
#include "platform/failure.h"
#include "platform/hangup_signal.h"
#include "platform/telnet_line.h"
#include "platform/wait.h"
#include "tests/support/pty.h"
#include "tests/support/received.h"
#include "tests/support/sockets.h"

namespace platform {
namespace {

using test_support::kTelnetOffer;

// A connected pair of sockets: the door's end and the caller's.
class SocketPair {
 public:
  using Kind = test_support::SocketKind;
  explicit SocketPair(Kind kind) : ends_(test_support::connectedSockets(kind)) {}
  ~SocketPair() {
    if (ends_.caller >= 0) ::close(ends_.caller);
  }
  bool ok() const { return ends_.ok(); }
  // Given to the line, which closes it.
  int door() const { return ends_.door; }
  int caller() const { return ends_.caller; }

  void send(const std::string& bytes) {
    ASSERT_EQ(::send(ends_.caller, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }
  // What the caller receives, waiting up to a second for each read.
  std::string receive(std::size_t count) { return test_support::readUpTo(ends_.caller, count); }
  void hangUp() {
    ::close(ends_.caller);
    ends_.caller = -1;
  }
  // Closing with a zero linger time sends a reset instead of an orderly end.
  void reset() {
    linger l{1, 0};
    setsockopt(ends_.caller, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    hangUp();
  }
  void endOutput() { shutdown(ends_.caller, SHUT_WR); }

 private:
  test_support::SocketEnds ends_;
};

// Everything the door's line hands on, after waiting (up to a second) for the first byte.
std::string doorReadsAll(CallerLine& line) {
  pollfd p{line.waitFd(), POLLIN, 0};
  poll(&p, 1, 1000);
  std::string got;
  while (const auto c = line.readByte()) got += static_cast<char>(*c);
  return got;
}

TEST(SocketLine, OffersEchoThenDoubles255AndTakesCommandsOut) {
  SocketPair pair(SocketPair::Kind::Unix);
  ASSERT_TRUE(pair.ok());
  const auto line = takeCallerLine({LineKind::Socket, pair.door()});
  EXPECT_NE(dynamic_cast<TelnetLine*>(line.get()), nullptr);
  EXPECT_EQ(pair.receive(kTelnetOffer.size()), kTelnetOffer)
      << "the offer comes before anything else";

  line->write(
      std::string("Ann\xFF"
                  "Lee\r\n",
                  9));
  EXPECT_EQ(pair.receive(10), std::string("Ann\xFF\xFF"
                                          "Lee\r\n",
                                          10));

  pair.send(
      std::string("\xFF\xFD\x01"
                  "1\r\0"
                  "\xFF\xFA\x1F\x00\x50\x00\x18\xFF\xF0"
                  "x\xFF\xFF\r\n",
                  20));
  EXPECT_EQ(doorReadsAll(*line), std::string("1\rx\xFF\r", 5));
  EXPECT_EQ(line->readByte(), std::nullopt) << "a command alone is no byte for the door";
  pair.send(std::string("\xFF\xF1", 2));
  EXPECT_EQ(doorReadsAll(*line), "");
}

TEST(SocketLine, ClearToSendAlwaysAndDtrChangesNothing) {
  SocketPair pair(SocketPair::Kind::Unix);
  ASSERT_TRUE(pair.ok());
  const auto line = takeCallerLine({LineKind::Socket, pair.door()});
  EXPECT_TRUE(line->carrier());
  EXPECT_TRUE(line->clearToSend());
  EXPECT_NO_THROW(line->raiseDtr());
  EXPECT_TRUE(line->carrier()) << "DTR means nothing to a telnet caller";
  EXPECT_EQ(test_support::readUpTo(pair.caller(), kTelnetOffer.size() + 1, 100), kTelnetOffer)
      << "nor is anything sent";
}

// Everything the caller receives up to the end of the connection, and how it ended: 0 for an end
// of file, else the error of the last read (ECONNRESET for a reset). Up to a second per read.
struct TheEnd {
  std::string data;
  int error = ETIMEDOUT;
};
TheEnd readToTheEnd(int fd) {
  TheEnd end;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 1000) <= 0) return end;
    char buf[256];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      end.data.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    end.error = n == 0 ? 0 : errno;
    return end;
  }
}

// The door reads the caller's last answer up to its CR and lets go of a TCP socket it is the last
// holder of, the rest still unread. Closing on unread bytes would reset the connection, and a
// caller's client would drop the door's last words.
TEST(SocketLine, ReleaseReadsWhatIsLeftSoTheConnectionEndsCleanly) {
  const struct {
    const char* what;
    std::string after;  // what the caller sent after the answer's CR
  } cases[] = {
      {"CR LF", "\n"},
      {"CR NUL", std::string(1, '\0')},
      {"CR LF, a negotiation and more keys", std::string("\n\xFF\xFD\x01"
                                                         "abc\r\n",
                                                         9)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SocketPair pair(SocketPair::Kind::Tcp);
    ASSERT_TRUE(pair.ok());
    const auto line = takeCallerLine({LineKind::Socket, pair.door()});
    pair.send("Y\r" + c.after);
    // A byte at a time, as the door reads: the rest stays in the socket.
    EXPECT_EQ(line->readByte(1000), 'Y');
    EXPECT_EQ(line->readByte(1000), '\r');
    line->write("Goodbye\r\n");
    line->release();
    const TheEnd end = readToTheEnd(pair.caller());
    EXPECT_EQ(end.error, 0) << "the connection ended with " << std::strerror(end.error);
    EXPECT_EQ(end.data, kTelnetOffer + "Goodbye\r\n");
  }
}

struct HangUpCase {
  const char* what;
  SocketPair::Kind kind;
  void (SocketPair::*hangUp)();
};

const HangUpCase kHangUps[] = {
    {"socket pair closed", SocketPair::Kind::Unix, &SocketPair::hangUp},
    {"socket pair at end of input", SocketPair::Kind::Unix, &SocketPair::endOutput},
    {"TCP closed", SocketPair::Kind::Tcp, &SocketPair::hangUp},
    {"TCP at end of input", SocketPair::Kind::Tcp, &SocketPair::endOutput},
    {"TCP reset", SocketPair::Kind::Tcp, &SocketPair::reset},
};

TEST(SocketLine, EveryWayOfGoingIsLostCarrier) {
  for (const HangUpCase& c : kHangUps) {
    SCOPED_TRACE(c.what);
    SocketPair pair(c.kind);
    ASSERT_TRUE(pair.ok());
    const auto line = takeCallerLine({LineKind::Socket, pair.door()});
    EXPECT_TRUE(line->carrier());
    (pair.*c.hangUp)();
    pollfd p{line->waitFd(), POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 5000), 1) << "the hang-up wakes a wait";
    EXPECT_FALSE(line->carrier());
    EXPECT_TRUE(line->clearToSend()) << "clear-to-send without carrier";
    EXPECT_NO_THROW(line->write("into the void\r\n"));
    EXPECT_NO_THROW(line->write("and again\r\n"));
    EXPECT_EQ(line->readByte(), std::nullopt);
    EXPECT_FALSE(line->carrier());
  }
}

TEST(SocketLine, AReadThatFindsTheEndNotesTheHangUp) {
  SocketPair pair(SocketPair::Kind::Tcp);
  ASSERT_TRUE(pair.ok());
  const auto line = takeCallerLine({LineKind::Socket, pair.door()});
  pair.send("y");
  pair.endOutput();
  EXPECT_EQ(doorReadsAll(*line), "y") << "what was sent before the end is still read";
  EXPECT_FALSE(line->carrier());
}

// Descriptors the board promised but did not give.
TEST(HandedOverLine, ADescriptorThatIsNotThereIsAnUnavailableDevice) {
  int p[2];
  ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
  int closed = dup(p[0]);
  ASSERT_GE(closed, 0);
  ::close(closed);
  const struct {
    const char* what;
    LineChoice choice;
  } cases[] = {
      {"socket on a closed descriptor", {LineKind::Socket, closed}},
      {"socket without a descriptor", {LineKind::Socket, -1}},
      {"socket on a pipe", {LineKind::Socket, p[0]}},
      {"serial on a closed descriptor", {LineKind::Serial, closed}},
      {"serial without a descriptor", {LineKind::Serial, -1}},
  };
  for (const auto& c : cases) {
    std::unique_ptr<CallerLine> line;
    try {
      line = takeCallerLine(c.choice);
      ADD_FAILURE() << c.what << ": taken";
    } catch (const PlatformError& e) {
      EXPECT_EQ(e.kind, FailureKind::DeviceUnavailable) << c.what;
    }
    EXPECT_EQ(line, nullptr) << c.what;
  }
  EXPECT_NE(fcntl(p[0], F_GETFD), -1) << "a refused descriptor is not closed";
  ::close(p[0]);
  ::close(p[1]);
}

// A descriptor the board left open that is no terminal: a socket standing in for the port,
// without telnet.
TEST(AdoptedLine, ASocketStandsInForTheLine) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
  const int flags = fcntl(sv[0], F_GETFL);
  {
    // A duplicate shares the file flags, so their restoring shows on sv[0].
    HandedOverLine line(dup(sv[0]));
    EXPECT_NE(fcntl(sv[0], F_GETFL) & O_NONBLOCK, 0);
    EXPECT_TRUE(line.carrier());
    line.write("hi");
    char buf[2];
    ASSERT_EQ(::read(sv[1], buf, 2), 2);
    EXPECT_EQ(std::string(buf, 2), "hi");
    ASSERT_EQ(::write(sv[1], "\x7f", 1), 1);
    pollfd p{line.waitFd(), POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 1000), 1);
    EXPECT_EQ(line.readByte(), 0x7f);
    EXPECT_TRUE(line.isCallersFile(sv[0])) << "a duplicate is the same socket";
    EXPECT_FALSE(line.isCallersFile(sv[1])) << "the far end is not";
    ::close(sv[1]);
    // No SIGPIPE: the far end has gone, which only drops carrier.
    EXPECT_NO_THROW(line.write("gone"));
    EXPECT_NO_THROW(line.write("gone"));
    EXPECT_EQ(line.readByte(), std::nullopt);
    EXPECT_FALSE(line.carrier());
    const int adopted = line.waitFd();
    line.release();
    EXPECT_EQ(fcntl(adopted, F_GETFL), -1) << "release() closes the adopted descriptor";
    EXPECT_EQ(fcntl(sv[0], F_GETFL), flags) << "and gives back its flags";
  }
  ::close(sv[0]);
}

// Standard input and output on a pseudo-terminal, as a board that runs the door on its own
// pty does it. The test's own descriptors 0 and 1 are put back before anything is asserted.
class StdioLine : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(tcgetattr(pty_.slave(), &cooked_), 0);
    ASSERT_NE(cooked_.c_lflag & ICANON, 0u) << "a fresh pty starts in line mode";
  }
  void TearDown() override { giveBackStdio(); }
  void slaveAsStdio() {
    savedIn_ = dup(STDIN_FILENO);
    savedOut_ = dup(STDOUT_FILENO);
    fflush(stdout);
    dup2(pty_.slave(), STDIN_FILENO);
    dup2(pty_.slave(), STDOUT_FILENO);
  }
  void giveBackStdio() {
    if (savedIn_ >= 0) dup2(savedIn_, STDIN_FILENO), ::close(savedIn_);
    if (savedOut_ >= 0) dup2(savedOut_, STDOUT_FILENO), ::close(savedOut_);
    savedIn_ = savedOut_ = -1;
  }
  std::string callerReads(std::size_t count) {
    return test_support::readUpTo(pty_.master(), count);
  }

  test_support::Pty pty_{test_support::Pty::Slave::Held};
  int savedIn_ = -1;
  int savedOut_ = -1;
  termios cooked_{};
};

TEST_F(StdioLine, RawWhileHeldAndGivenBackAsFound) {
  const int flags = fcntl(pty_.slave(), F_GETFL);
  slaveAsStdio();
  auto line = takeCallerLine({LineKind::Stdio, -1});
  termios held{};
  tcgetattr(STDIN_FILENO, &held);
  line->write(std::string("a\r\n\xFF", 4));
  ASSERT_EQ(::write(pty_.master(), "q\r", 2), 2);
  pollfd p{line->waitFd(), POLLIN, 0};
  poll(&p, 1, 1000);
  const auto first = line->readByte();
  const auto second = line->readByte();
  const bool carrierWhileThere = line->carrier();
  const bool clearToSendWhileThere = line->clearToSend();
  const bool stdoutIsTheCallers = line->isCallersFile(STDOUT_FILENO);
  line->release();
  const bool stdoutIsTheCallersAfter = line->isCallersFile(STDOUT_FILENO);
  termios after{};
  tcgetattr(STDIN_FILENO, &after);
  const bool stdinStillOpen = fcntl(STDIN_FILENO, F_GETFD) != -1;
  const bool stdoutStillOpen = fcntl(STDOUT_FILENO, F_GETFD) != -1;
  giveBackStdio();

  EXPECT_EQ(held.c_lflag & (ICANON | ECHO | ISIG), 0u) << "raw while the door holds it";
  EXPECT_EQ(held.c_iflag & ICRNL, 0u) << "a carriage return arrives as itself";
  EXPECT_EQ(callerReads(4), std::string("a\r\n\xFF", 4)) << "no telnet on a terminal";
  EXPECT_EQ(first, 'q');
  EXPECT_EQ(second, '\r');
  EXPECT_TRUE(carrierWhileThere);
  EXPECT_TRUE(clearToSendWhileThere);
  EXPECT_TRUE(stdoutIsTheCallers);
  EXPECT_FALSE(stdoutIsTheCallersAfter) << "a released line is nobody's";
  EXPECT_EQ(after.c_lflag, cooked_.c_lflag);
  EXPECT_EQ(after.c_iflag, cooked_.c_iflag);
  EXPECT_EQ(after.c_oflag, cooked_.c_oflag);
  EXPECT_EQ(after.c_cflag, cooked_.c_cflag);
  EXPECT_EQ(fcntl(pty_.slave(), F_GETFL), flags) << "not left non-blocking";
  EXPECT_TRUE(stdinStillOpen && stdoutStillOpen) << "the board's descriptors stay open";
}

TEST_F(StdioLine, TheTerminalHangingUpIsLostCarrier) {
  slaveAsStdio();
  auto line = takeCallerLine({LineKind::Stdio, -1});
  pty_.closeMaster();
  const bool carrier = line->carrier();
  const bool clearToSend = line->clearToSend();
  bool threw = false;
  try {
    line->write("gone\r\n");
  } catch (const PlatformError&) {
    threw = true;
  }
  line->release();
  giveBackStdio();
  EXPECT_FALSE(carrier);
  EXPECT_TRUE(clearToSend);
  EXPECT_FALSE(threw);
}

// Every signal a board stops a door with, in a child of the test, so that one acting as it used
// to (ending the program, the terminals left raw) ends only the child. On any line it is lost
// carrier and wakes a wait, and closing the line forgets it; with no line it is kept, so a line
// opened after it (a signal during start-up) has no carrier from the start.
TEST(HangUpSignal, EveryStopSignalIsLostCarrierAndNeverEndsTheProgram) {
  enum class Held { Socket, PtyByName, Nothing };
  const int signals[] = {SIGHUP, SIGTERM, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM};
  const struct {
    Held held;
    const char* what;
  } lines[] = {{Held::Socket, "a handed-over socket"},
               {Held::PtyByName, "a pty opened by name"},
               {Held::Nothing, "no line"}};
  for (int sig : signals) {
    for (const auto& l : lines) {
      SCOPED_TRACE(std::string(strsignal(sig)) + " with " + l.what);
      SocketPair pair(SocketPair::Kind::Unix);
      ASSERT_TRUE(pair.ok());
      test_support::Pty pty;
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        installHangupSignals();
        std::unique_ptr<CallerLine> line;
        if (l.held == Held::Socket) line = takeCallerLine({LineKind::Socket, pair.door()});
        if (l.held == Held::PtyByName) line = openCallerLine(pty.slavePath());
        ManualClock clock({2000, 1, 1, 10, 0, 0, 0});
        if (l.held != Held::Nothing && waitForInput({}, 60, clock)) _exit(10);  // nothing sent
        raise(sig);
        if (!waitForInput({}, 60, clock)) _exit(11);
        if (!hangupSignalled()) _exit(12);
        if (l.held == Held::Nothing) {
          if (!waitForInput({}, 0, clock)) _exit(13);  // kept while no line answers it
          line = openCallerLine(pty.slavePath());
        }
        if (line->carrier()) _exit(14);
        if (!line->clearToSend()) _exit(15);
        line->release();
        if (hangupSignalled() || waitForInput({}, 0, clock)) _exit(16);  // closing forgets it
        _exit(0);
      }
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal";
      EXPECT_EQ(WEXITSTATUS(status), 0);
    }
  }
}

}  // namespace
}  // namespace platform
