// The caller's line in UTF-8: what the door writes in code page 437 reaches the caller as
// UTF-8, what the caller types arrives as code page 437 (or not at all), and the probe that
// asks a terminal which it speaks.
#include "platform/charset_line.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/telnet_line.h"
#include "tests/support/fake_line.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
using test_support::FakeCaller;

// Everything readable now, as one text.
std::string readAll(CallerLine& line) {
  std::string bytes;
  while (const auto b = line.readByte()) bytes += static_cast<char>(*b);
  return bytes;
}

// A piece of the round screen: the frame, a face of each player, a block, the guillemets, and
// the controls around them.
const std::string kDoorBytes =
    "\x0c\x1b[1;37;40m\xC9\xCD\xBB\r\n\xBA\x01 \x02\xBA\xDB\xDC\xDF\xB2\r\n"
    "\xAE Caf\x82 \xAF\x07\x08 \x08";

TEST(CharsetLine, WritesUtf8AndClearsWithAnsiForAColourCaller) {
  struct Case {
    Charset charset;
    bool clearWithAnsi;
    std::string expected;
  } cases[] = {
      {Charset::Utf8, true, "\x1b[2J\x1b[H\x1b[1;37;40m╔═╗\r\n║☺ ☻║█▄▀▓\r\n« Café »\x07\x08 \x08"},
      {Charset::Utf8, false, "\x0c\x1b[1;37;40m╔═╗\r\n║☺ ☻║█▄▀▓\r\n« Café »\x07\x08 \x08"},
      {Charset::Cp437, true, kDoorBytes},
  };
  for (const Case& c : cases) {
    FakeCaller caller;
    CharsetLine line(caller.line(), c.charset, c.clearWithAnsi);
    line.write(kDoorBytes);
    EXPECT_EQ(caller.received(), c.expected);
  }
}

TEST(CharsetLine, DecodesWhatTheCallerTypesIntoCodePage437) {
  struct Case {
    const char* what;
    std::string typed;
    std::string read;
  } cases[] = {
      {"ASCII and controls", "ab\r\x7f\x08", "ab\r\x7f\x08"},
      {"accented letters", "Caf\xC3\xA9 \xC3\x84", "Caf\x82 \x8E"},
      {"a face", "\xE2\x98\xBA", "\x01"},
      {"no such character",
       "a\xE2\x82\xAC"
       "b\xF0\x9F\x98\x80"
       "c",
       "abc"},
      {"cut short",
       "a\xC3"
       "b\xE2\x95"
       "c",
       "abc"},
      {"stray and invalid bytes",
       "\x80"
       "a\xFF"
       "b\xC0\xAF"
       "c",
       "abc"},
      {"a surrogate",
       "\xED\xA0\x80"
       "d",
       "d"},
      {"a control's glyph",
       "\xE2\x80\xA2\xE2\x97\x98"
       "e",
       "e"},
  };
  for (const Case& c : cases) {
    FakeCaller caller;
    CharsetLine line(caller.line(), Charset::Utf8, true);
    caller.type(c.typed);
    EXPECT_EQ(readAll(line), c.read) << c.what;
  }
}

TEST(CharsetLine, ACharacterSplitBetweenReadsArrivesWhole) {
  FakeCaller caller;
  CharsetLine line(caller.line(), Charset::Utf8, true);
  caller.type("\xE2\x95");
  EXPECT_EQ(line.readByte(), std::nullopt);
  caller.type("\x94");
  EXPECT_EQ(line.readByte(), 0xC9);
}

TEST(CharsetLine, Cp437PassesEveryByte) {
  FakeCaller caller;
  CharsetLine line(caller.line(), Charset::Cp437, true);
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  caller.type(all);
  EXPECT_EQ(readAll(line), all);
}

// The terminal's answer is already waiting when the probe goes out, as a fast one's would be.
TEST(CharsetLine, DetectReadsTheColumnTheCursorReached) {
  struct Case {
    std::string answer;
    Charset found;
  } cases[] = {
      {"\x1b[24;2R", Charset::Utf8},
      {"\x1b[1;3R", Charset::Cp437},
      {"\x1b[1;1R", Charset::Cp437},
  };
  for (const Case& c : cases) {
    FakeCaller caller;
    CharsetLine line(caller.line(), Charset::Cp437, true);
    caller.type(c.answer);
    EXPECT_EQ(line.detect(2s), c.found) << c.answer.substr(1);
    EXPECT_EQ(caller.received(), "\r\xC3\xA9\x1b[6n\r\x1b[K");
    EXPECT_EQ(line.charset(), c.found);
    EXPECT_EQ(readAll(line), "");
  }
}

// Keys typed around the answer are read afterwards, decoded in the character set found.
TEST(CharsetLine, DetectKeepsWhatTheCallerTyped) {
  FakeCaller caller;
  CharsetLine line(caller.line(), Charset::Cp437, true);
  caller.type("y\xC3\xA9\x1b[A\x1b[3;2R\r");
  EXPECT_EQ(line.detect(2s), Charset::Utf8);
  EXPECT_EQ(readAll(line), "y\x82\x1b[A\r");
}

// A terminal that never answers is code page 437 once the time-out has passed; answers that
// come after all are dropped when they come.
TEST(CharsetLine, ASilentTerminalIsCp437AndLateAnswersAreDropped) {
  FakeCaller caller;
  CharsetLine line(caller.line(), Charset::Cp437, true);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(line.detect(100ms), Charset::Cp437);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, 100ms);
  caller.type("ab\x1b[24;");
  EXPECT_EQ(readAll(line), "ab");
  caller.type("2Rc\x1b[1;2R");
  EXPECT_EQ(readAll(line), "c");
  line.write("\xC9");
  EXPECT_EQ(caller.received(), "\r\xC3\xA9\x1b[6n\r\x1b[K\xC9");
}

// Once the probe has gone out, a terminal may answer it more than once (a multiplexer and the
// terminal behind it both do), in the same read as the first answer or at any prompt later.
// Every answer is the terminal's, never the caller's typing; keys that only look like the start
// of one (Escape, arrows, function keys) pass as typed. Each piece of `later` is one read.
TEST(CharsetLine, EveryAnswerIsTakenWheneverItComes) {
  struct Case {
    const char* what;
    std::string duringProbe;
    std::vector<std::string> later;
    std::string read;
  } cases[] = {
      {"two answers in one read", "\x1b[24;2R\x1b[24;2R", {}, ""},
      {"keys between answers", "\x1b[1;3Ry\x1b[1;3Rn\r", {}, "yn\r"},
      {"a second answer at the first prompt", "\x1b[1;3R", {"\x1b[1;3R", "y\r"}, "y\r"},
      {"the longest answer taken", "\x1b[1;3R", {"\x1b[123456;123456Rx"}, "x"},
      {"one answer over three reads", "\x1b[1;3R", {"a\x1b", "[1", ";3", "R", "b"}, "ab"},
      {"decoded around a later answer", "\x1b[9;2R", {"\xC3\xA9\x1b[9;2R\xC3\xA9"}, "\x82\x82"},
      {"an answer cutting into a character",
       "a\xC3\x1b[9;2R\xA9",
       {"\xC3\x1b[9;2R\xA9"
        "b"},
       "ab"},
      {"Escape, then a key", "\x1b[1;3R", {"\x1b", "x"}, "\x1bx"},
      {"Escape twice, then an answer", "\x1b[1;3R", {"\x1b\x1b\x1b[1;3R"}, "\x1b\x1b"},
      {"arrows and function keys",
       "\x1b[1;3R",
       {"\x1b[A\x1b[11~\x1b[1;5C"},
       "\x1b[A\x1b[11~\x1b[1;5C"},
      {"only the shape of an answer",
       "\x1b[1;3R",
       {"\x1b[12R\x1b[1;2;3R\x1b[;3R"},
       "\x1b[12R\x1b[1;2;3R\x1b[;3R"},
  };
  for (const Case& c : cases) {
    FakeCaller caller;
    CharsetLine line(caller.line(), Charset::Cp437, true);
    caller.type(c.duringProbe);
    line.detect(2s);
    std::string read = readAll(line);
    for (const std::string& piece : c.later) {
      caller.type(piece);
      read += readAll(line);
    }
    EXPECT_EQ(read, c.read) << c.what;
  }
}

// A line the door never probed has no answers to expect: what looks like one is typed text.
TEST(CharsetLine, WithoutTheProbeAnAnswerIsTyped) {
  for (const Charset charset : {Charset::Cp437, Charset::Utf8}) {
    FakeCaller caller;
    CharsetLine line(caller.line(), charset, true);
    caller.type("\x1b[1;3Ra");
    EXPECT_EQ(readAll(line), "\x1b[1;3Ra");
  }
}

// An answer that never ends (digits and semicolons, never the R) is longer than any a terminal
// sends after a few bytes: from there on it is dropped, not kept and not passed on as typing,
// however long it runs, during the probe or after it. What follows it passes as usual.
TEST(CharsetLine, AnAnswerThatNeverEndsIsDropped) {
  std::string endless = "\x1b[";
  while (endless.size() < 500000) endless += "1234;";
  struct Case {
    const char* what;
    std::string duringProbe;
    std::string later;
    std::string read;
  } cases[] = {
      {"during the probe", endless + "ab", "", "ab"},
      {"after the probe", "\x1b[1;3R", endless + "ab", "ab"},
      {"ended after all", "\x1b[1;3R", endless + "Rab", "ab"},
      {"just too long", "\x1b[1;3R", "\x1b[" + std::string(20, '7') + "ab", "ab"},
      {"an answer after it", "\x1b[1;3R", endless + "\x1b[1;3Rab", "ab"},
      {"cutting into a character", "\x1b[1;2R",
       "\xC3" + endless +
           "\xA9"
           "ab",
       "ab"},
  };
  for (const Case& c : cases) {
    FakeCaller caller;
    CharsetLine line(caller.line(), Charset::Cp437, true);
    caller.type(c.duringProbe);
    line.detect(100ms);
    caller.type(c.later);
    // Only the start of a wrong answer is shown: the whole may be half a megabyte.
    const std::string read = readAll(line);
    EXPECT_TRUE(read == c.read) << c.what << ": " << read.size() << " bytes, \""
                                << read.substr(0, 40) << "\"...";
  }
}

TEST(CharsetLine, DetectStopsWhenTheCallerHangsUp) {
  FakeCaller caller;
  CharsetLine line(caller.line(), Charset::Cp437, true);
  caller.hangUp();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(line.detect(10s), Charset::Cp437);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

// On a telnet socket the framing stays beneath the translation: the door's 255 goes out as the
// UTF-8 of a no-break space (no 255 at all on the wire, so nothing to double), and a telnet
// command in the middle of a typed character is taken out before the character is decoded.
TEST(CharsetLine, TelnetFramingStaysBeneath) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  const int caller = fds[1];
  CharsetLine line(std::make_unique<TelnetLine>(fds[0]), Charset::Utf8, true);
  auto receive = [&] {
    std::string got;
    char buffer[256];
    pollfd ready{caller, POLLIN, 0};
    while (poll(&ready, 1, 200) > 0) {
      const ssize_t n = read(caller, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  };
  receive();  // the telnet offer
  line.write("\xFF\xC9");
  EXPECT_EQ(receive(), "\xC2\xA0\xE2\x95\x94");
  // An e acute split by IAC NOP, then IAC IAC (a 255 that is no UTF-8), then a.
  const std::string typed =
      "\xC3\xFF\xF1\xA9\xFF\xFF"
      "a";
  ASSERT_EQ(write(caller, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  std::string read;
  for (int i = 0; i < 20 && read.size() < 2; ++i)
    if (const auto b = line.readByte(100)) read += static_cast<char>(*b);
  EXPECT_EQ(read,
            "\x82"
            "a");
  close(caller);
}

}  // namespace
}  // namespace platform
