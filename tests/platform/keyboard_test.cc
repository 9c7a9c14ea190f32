// Keyboard tests on a pipe: bytes and escape sequences turned into the door's keys, the end
// of input, assignment, and trapped keys with their handlers (nested and held).
#include "platform/keyboard.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {
namespace {

// Built with an explicit length because the key's first byte is NUL, which would end a plain
// string literal.
const std::string F1("\0\x3B", 2);

// Each test types into the write end of a pipe while the keyboard reads raw bytes from the read
// end; the fixture keeps ownership of both descriptors.
class PipeKeyboard : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(fds_), 0);
    keyboard = Keyboard::rawFd(fds_[0]);
  }
  void TearDown() override {
    // Safe after a test has already closed the writer itself, because the closed end is marked -1.
    closeWriter();
    ::close(fds_[0]);
  }
  void type(const std::string& bytes) {
    ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void closeWriter() {
    if (fds_[1] >= 0) ::close(fds_[1]);
    fds_[1] = -1;
  }
  // Drains and returns every key now waiting.
  std::vector<std::string> keys() {
    // drain() takes in what is waiting (and, as the trap tests show, runs trapped handlers);
    // readKey() returns an empty string once nothing is left, so no key can be empty.
    keyboard.drain();
    std::vector<std::string> out;
    for (std::string k = keyboard.readKey(); !k.empty(); k = keyboard.readKey()) out.push_back(k);
    return out;
  }
  // Traps key; its handler records name, and runs during() while it is running.
  void trapRecording(const std::string& key, const std::string& name,
                     std::function<void()> during = nullptr) {
    // The log brackets each run as "name(" … ")name", so nesting shows in order, e.g. F10 during
    // F7 logs F7(, F10(, )F10, )F7.
    keyboard.setTrapHandler(key, [this, name, during] {
      log.push_back(name + "(");
      if (during) during();
      log.push_back(")" + name);
    });
    // Setting a handler alone does not trap the key; trap(key, true) does.
    keyboard.trap(key, true);
  }

  int fds_[2] = {-1, -1};
  Keyboard keyboard;
  std::vector<std::string> log;
};

using Keys = std::vector<std::string>;

struct Decoding {
  const char* name;
  std::string typed;
  Keys expected;
};

// The case name is also the test name, so it must stay a valid identifier.
class RawDecoding : public PipeKeyboard, public ::testing::WithParamInterface<Decoding> {};

TEST_P(RawDecoding, OneReadBecomesTheseKeys) {
  // The whole case goes in one write, so a single drain sees it all.
  type(GetParam().typed);
  EXPECT_EQ(keys(), GetParam().expected);
}

// A recognised sequence becomes one key; an unknown one, or an escape followed by anything that
// does not complete a sequence, falls apart into its single bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, RawDecoding,
    ::testing::Values(
        Decoding{"plain", "ab\r1", {"a", "b", "\r", "1"}},
        Decoding{"controls", "\b\x7f\x01", {"\b", "\x7f", "\x01"}},
        Decoding{"cp437", "\xc9\xff", {"\xc9", "\xff"}},
        Decoding{
            "arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", {keys::Up, keys::Down, keys::Right, keys::Left}},
        Decoding{"app_arrows", "\x1bOA\x1bOD", {keys::Up, keys::Left}},
        Decoding{"hot_keys", "\x1b[18~\x1b[19~\x1b[21~", {keys::F7, keys::F8, keys::F10}},
        Decoding{"f1_ss3", "\x1bOP", {F1}},
        Decoding{"between_text", "x\x1b[18~y", {"x", keys::F7, "y"}},
        Decoding{"lone_escape", "\x1b", {"\x1b"}},
        Decoding{"two_escapes", "\x1b\x1b", {"\x1b", "\x1b"}},
        Decoding{"escape_then_letter", "\x1bx", {"\x1b", "x"}},
        Decoding{"unknown_sequence", "\x1b[99~", {"\x1b", "[", "9", "9", "~"}},
        Decoding{"escape_then_sequence", "\x1b\x1b[A", {"\x1b", keys::Up}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PipeKeyboard, SequenceSplitAcrossReadsIsJoined) {
  // The first write stops inside an F7 sequence: no key comes out until the rest arrives and the
  // two parts are joined.
  type("\x1b[1");
  EXPECT_EQ(keys(), Keys{});
  type("8~z");
  EXPECT_EQ(keys(), (Keys{keys::F7, "z"}));
}

TEST_F(PipeKeyboard, EndOfInputStopsOfferingTheDescriptor) {
  EXPECT_EQ(keyboard.waitFd(), fds_[0]);
  // At end of input the unfinished sequence is given up as plain bytes. waitFd() then returns -1,
  // so a wait no longer polls the closed pipe.
  type("k\x1b[");  // an unfinished sequence is given up as plain bytes at the end
  closeWriter();
  EXPECT_EQ(keys(), (Keys{"k", "\x1b", "["}));
  EXPECT_TRUE(keyboard.atEof());
  EXPECT_EQ(keyboard.waitFd(), -1);
  EXPECT_EQ(keys(), Keys{});
}

TEST_F(PipeKeyboard, NoneHasNothingToWaitFor) {
  Keyboard none = Keyboard::none();
  none.drain();
  EXPECT_EQ(none.waitFd(), -1);
  EXPECT_EQ(none.readKey(), "");
}

TEST_F(PipeKeyboard, AssignedKeyArrivesAsItsText) {
  // Pressing F8 now yields the assigned text, here a lone escape, in place of F8 itself.
  keyboard.assign(keys::F8, "\x1b");
  type("a\x1b[19~b");
  EXPECT_EQ(keys(), (Keys{"a", "\x1b", "b"}));
}

TEST_F(PipeKeyboard, UntrappedOrReleasedF7ArrivesAsAKey) {
  EXPECT_FALSE(keyboard.trapped(keys::F7));
  // With a handler set but no trap, and later with the trap released, F7 still arrives as a key
  // and the handler never runs.
  keyboard.setTrapHandler(keys::F7, [this] { log.push_back("chat"); });
  type("\x1b[18~");
  EXPECT_EQ(keys(), Keys{std::string("\0A", 2)});
  keyboard.trap(keys::F7, true);
  keyboard.trap(keys::F7, false);
  type("\x1b[18~");
  EXPECT_EQ(keys(), Keys{keys::F7});
  EXPECT_TRUE(log.empty());
}

TEST_F(PipeKeyboard, TrappedKeyRunsItsHandlerInsteadOfArriving) {
  // Once trapped, F7 vanishes from the key stream; the bytes around it still arrive.
  trapRecording(keys::F7, "F7");
  EXPECT_TRUE(keyboard.trapped(keys::F7));
  type("a\x1b[18~b");
  EXPECT_EQ(keys(), (Keys{"a", "b"}));
  EXPECT_EQ(log, (Keys{"F7(", ")F7"}));
}

// Keys typed after the hot key are read by the handler, in order, and not again afterwards.
TEST_F(PipeKeyboard, HandlerReadsTheKeysThatFollowIt) {
  // The "a" typed before the hot key is still unread when the handler starts, so the handler reads
  // it too, and keys() afterwards finds nothing.
  Keys seen;
  trapRecording(keys::F7, "F7", [&] {
    keyboard.drain();
    for (std::string k = keyboard.readKey(); !k.empty(); k = keyboard.readKey()) seen.push_back(k);
  });
  type("a\x1b[18~bc");
  Keys after = keys();
  EXPECT_EQ(seen, (Keys{"a", "b", "c"}));
  EXPECT_EQ(after, Keys{});
}

// Two presses made during the first run neither re-enter the handler nor run it twice more:
// exactly one further run follows.
TEST_F(PipeKeyboard, OwnKeyDuringHandlerIsHeldAndRunsItOnceMore) {
  int runs = 0;
  trapRecording(keys::F7, "F7", [&] {
    if (++runs == 1) {
      type("\x1b[18~\x1b[18~");  // pressed twice while the chat runs
      keyboard.drain();
      EXPECT_EQ(log, Keys{"F7("}) << "must not run inside itself";
    }
  });
  type("\x1b[18~");
  keys();
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(log, (Keys{"F7(", ")F7", "F7(", ")F7"}));
}

TEST_F(PipeKeyboard, OtherHotKeyDuringHandlerRunsAtOnce) {
  // F10 pressed inside the F7 handler runs at once, nested. The "x" typed there is not read by the
  // handler, so it arrives afterwards through keys().
  trapRecording(keys::F10, "F10");
  trapRecording(keys::F7, "F7", [&] {
    type("x\x1b[21~");
    keyboard.drain();
  });
  type("\x1b[18~");
  EXPECT_EQ(keys(), Keys{"x"});
  EXPECT_EQ(log, (Keys{"F7(", "F10(", ")F10", ")F7"}));
}

TEST_F(PipeKeyboard, HandlerMayReplaceItself) {
  // The replacement takes effect only for the next press; the running handler finishes first and
  // logs "still first".
  keyboard.setTrapHandler(keys::F7, [this] {
    log.push_back("first");
    keyboard.setTrapHandler(keys::F7, [this] { log.push_back("second"); });
    log.push_back("still first");
  });
  keyboard.trap(keys::F7, true);
  // Pushed keys go through the same trap handling as typed ones, without touching the pipe.
  keyboard.pushKeys(keys::F7 + keys::F7);
  keys();
  EXPECT_EQ(log, (Keys{"first", "still first", "second"}));
}

TEST_F(PipeKeyboard, PushedKeysComeAfterTypedOnesThroughAssignmentAndTraps) {
  keyboard.assign(keys::F8, "\x1b");
  trapRecording(keys::F10, "F10");
  type("a");
  keyboard.drain();
  // Pushed keys queue after the typed "a"; assigned F8 becomes its escape text and trapped F10
  // runs its handler instead of arriving.
  keyboard.pushKeys("b" + keys::F8 + keys::F10 + keys::Up + "\r");
  EXPECT_EQ(keys(), (Keys{"a", "b", "\x1b", keys::Up, "\r"}));
  EXPECT_EQ(log, (Keys{"F10(", ")F10"}));
}

TEST_F(PipeKeyboard, ThrowingHandlerLeavesTheTrapUsable) {
  int runs = 0;
  // The first run throws out of drain(); the trap must stay set, so the second press runs the
  // handler again.
  keyboard.setTrapHandler(keys::F7, [&] {
    if (++runs == 1) throw std::runtime_error("abandoned");
  });
  keyboard.trap(keys::F7, true);
  type("\x1b[18~");
  EXPECT_THROW(keyboard.drain(), std::runtime_error);
  type("\x1b[18~");
  keys();
  EXPECT_EQ(runs, 2);
}

}  // namespace
}  // namespace platform
