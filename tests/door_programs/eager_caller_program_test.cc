// An eager caller: many visits to the built SKAMP whose caller answers every prompt the moment
// its first bytes arrive, while the door is still writing the rest of it. No key may be lost or
// left unread: after every answer the door must go on, or the caller would wait for ever.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/door_config.h"
#include "platform/files.h"
#include "tests/support/door_directory.h"
#include "tests/support/pty.h"
#include "tests/support/received.h"

namespace {

using Clock = std::chrono::steady_clock;
using test_support::DoorDirectory;
using test_support::occurrences;
using test_support::Pty;
using test_support::quietStdio;
using test_support::SkampProcess;

// Far beyond any answer's latency, even under sanitizers on a loaded machine: a door that has
// not answered by then is waiting for a key it lost.
constexpr auto kStall = std::chrono::seconds(5);

struct Prompt {
  std::string prefix;                // the first bytes of the prompt, on which the caller answers
  std::vector<std::string> answers;  // by occurrence; the last one repeats
};

// One visit: Enter at every pause, the scores from the menu (2), then a game (1) of two moves
// that stay put and a quit (Q); no score list at the end (N). Returns what went wrong, if
// anything.
std::string playEagerly(Pty& caller) {
  std::vector<Prompt> prompts = {
      {"Press [", {"\r"}},
      {"Enter your sel", {"2\r", "1\r"}},
      {"]uit)", {"5\r", "5\r", "Q\r"}},
      {"Play another", {"N\r"}},
      {"Do you wish to see", {"N\r"}},
  };
  std::vector<int> seen(prompts.size(), 0);
  auto lastProgress = Clock::now();
  std::size_t lastSize = 0;
  std::string lastAnswer = "(start)";
  while (true) {
    caller.receive(20);
    const std::string& got = caller.received();
    if (got.find("Closing Door and Returning to ") != std::string::npos) return "";
    if (got.size() != lastSize) {
      lastSize = got.size();
      lastProgress = Clock::now();
    } else if (Clock::now() - lastProgress > kStall) {
      return "stalled after answering " + lastAnswer;
    }
    for (std::size_t i = 0; i < prompts.size(); ++i) {
      while (occurrences(got, prompts[i].prefix) > seen[i]) {
        const auto& answers = prompts[i].answers;
        const std::string& answer =
            answers[std::min<std::size_t>(static_cast<std::size_t>(seen[i]), answers.size() - 1)];
        ++seen[i];
        caller.type(answer);
        lastAnswer = prompts[i].prefix + " #" + std::to_string(seen[i]);
      }
    }
  }
}

// A door directory for one visit by a new player, the caller on the pty.
void prepare(const DoorDirectory& dir, const std::string& port) {
  dir.write("SKAMP.CFG", common::doorConfigText(test_support::boardConfig("DOOR.SYS")));
  dir.write("DOOR.SYS", platform::crlfLines(test_support::doorSysLines(port, "Eve Eager")));
}

// Twenty-five visits, each in a door directory of its own, the caller on a fresh pty; start
// runs the door on it.
void eagerVisits(
    const std::string& port,
    const std::function<std::unique_ptr<SkampProcess>(const DoorDirectory&, const Pty&)>& start) {
  for (int visit = 1; visit <= 25; ++visit) {
    SCOPED_TRACE("visit " + std::to_string(visit));
    DoorDirectory dir("skamp-eager-");
    Pty caller(Pty::Slave::HeldRaw);
    prepare(dir, port.empty() ? caller.slavePath() : port);
    const auto door = start(dir, caller);
    ASSERT_EQ(playEagerly(caller), "");
    ASSERT_TRUE(door->waitForExit(10000));
    EXPECT_TRUE(door->endedNormally());
    EXPECT_FALSE(dir.has("DPERR.LOG"));
    EXPECT_NE(dir.read("SKAMP.SCO").find("\"Eve Eager\","), std::string::npos);
  }
}

TEST(EagerCaller, NoKeyIsLostOnAPortNamedInDoorSys) {
  eagerVisits("", [](const DoorDirectory& dir, const Pty&) {
    return std::make_unique<SkampProcess>(dir.path().string(),
                                          std::vector<std::string>{"SKAMP.CFG"});
  });
}

TEST(EagerCaller, NoKeyIsLostOnStandardIo) {
  eagerVisits("COM1:", [](const DoorDirectory& dir, const Pty& caller) {
    const std::string path = caller.slavePath();
    return std::make_unique<SkampProcess>(dir.path().string(),
                                          std::vector<std::string>{"SKAMP.CFG", "--stdio"}, [path] {
                                            setsid();
                                            const int fd = open(path.c_str(), O_RDWR);
                                            dup2(fd, 0);
                                            dup2(fd, 1);
                                            dup2(fd, 2);
                                            if (fd > 2) close(fd);
                                          });
  });
}

}  // namespace
