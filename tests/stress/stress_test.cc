// Many callers at once: sixteen doors of the built SKAMP, each on its own pseudo-terminal with
// its own configuration and drop file, share one door directory and one score file. Every
// caller plays a scripted game to its save; afterwards the score file must hold each player
// exactly once with the balance that player's own screens added up, and nothing may have failed.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "common/door_config.h"
#include "door/scores/score_file.h"
#include "platform/files.h"
#include "tests/stress/stress_caller.h"
#include "tests/support/door_directory.h"
#include "tests/support/pty.h"

namespace {

namespace fs = std::filesystem;
using stress::Caller;
using stress::Clock;
using stress::configText;
using stress::doorSys;
using stress::today;

constexpr int kDoors = 16;

class Stress : public ::testing::Test {
 protected:
  void start(Caller& c, const std::string& configName) {
    c.door = std::make_unique<test_support::SkampProcess>(dir_.path(),
                                                          std::vector<std::string>{configName});
  }

  // Reads from every line and answers, until every caller has seen the closing line. The
  // limit is far beyond what a loaded machine needs; it only stops a hung run.
  void driveCallers() {
    const auto limit = Clock::now() + std::chrono::minutes(4);
    while (Clock::now() < limit) {
      std::vector<pollfd> fds;
      std::vector<Caller*> owners;
      for (Caller& c : callers_) {
        if (c.closed) continue;
        fds.push_back({c.line->master(), POLLIN, 0});
        owners.push_back(&c);
      }
      if (fds.empty()) return;
      if (poll(fds.data(), fds.size(), 200) <= 0) continue;
      for (std::size_t i = 0; i < fds.size(); ++i) {
        if (!(fds[i].revents & POLLIN) || !owners[i]->line->receive(0)) continue;
        owners[i]->react();
      }
    }
  }

  void waitForExits() {
    const auto limit = Clock::now() + std::chrono::minutes(1);
    for (Caller& c : callers_) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - Clock::now());
      c.door->waitForExit(std::max(0, static_cast<int>(left.count())));
    }
  }

  // Declared first, so it goes last: the doors are killed and their lines closed before the
  // directory is removed.
  test_support::DoorDirectory dir_{"skamp-stress-"};
  std::vector<Caller> callers_;
};

TEST_F(Stress, ConcurrentGamesAllReachTheScoreFile) {
  ASSERT_TRUE(fs::exists(test_support::skampPath()));
  callers_.resize(kDoors);
  for (int i = 0; i < kDoors; ++i) {
    Caller& c = callers_[static_cast<std::size_t>(i)];
    c.number = i + 1;
    c.name = "Stress Player " + std::to_string(100 + c.number).substr(1);
    c.rounds = i % 8;
    c.patience = i % 3;
    c.seeScores = i % 2 == 1;
    c.line = std::make_unique<test_support::Pty>(test_support::Pty::Slave::HeldRaw);
    const std::string n = std::to_string(c.number);
    dir_.write("SKAMP-" + n + ".CFG", configText("DOOR-" + n + ".SYS"));
    dir_.write("DOOR-" + n + ".SYS", doorSys(c));
  }
  // Every door starts before any caller answers, so the visits overlap from the opening screens
  // to the saves.
  for (Caller& c : callers_) start(c, "SKAMP-" + std::to_string(c.number) + ".CFG");
  driveCallers();
  waitForExits();

  for (const Caller& c : callers_) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(c.menuAnswered);
    EXPECT_TRUE(c.closed) << "last bytes: "
                          << c.received().substr(
                                 c.received().size() > 300 ? c.received().size() - 300 : 0);
    EXPECT_TRUE(c.door->exited());
    EXPECT_TRUE(WIFEXITED(c.door->status()) && WEXITSTATUS(c.door->status()) == 0);
    EXPECT_EQ(c.results, c.rounds);
  }
  // The chase catches the computer often enough that balances other than zero are checked.
  int catches = 0;
  for (const Caller& c : callers_) catches += c.catches;
  EXPECT_GT(catches, 0);

  EXPECT_FALSE(dir_.has("DPERR.LOG")) << dir_.read("DPERR.LOG");
  for (const auto& entry : fs::directory_iterator(dir_.path()))
    EXPECT_NE(entry.path().extension(), ".tmp") << "left behind: " << entry.path();
  EXPECT_FALSE(dir_.read("BULL.SCR").empty());
  EXPECT_FALSE(dir_.read("BULL.BBS").empty());

  // The score file, line by line: CR LF endings, last month's leader (nobody) first, then one
  // entry per player, highest first.
  const std::string bytes = dir_.read("SKAMP.SCO");
  std::map<std::string, long long> balance;
  stress::readScoreFileStrictly(bytes, balance);
  if (HasFatalFailure()) return;
  EXPECT_EQ(balance.size(), static_cast<std::size_t>(kDoors)) << bytes;
  for (const Caller& c : callers_) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(balance.count(c.name), 1u);
    EXPECT_EQ(balance[c.name], c.won);
  }

  // And the door's own reader takes the file whole.
  const door::ScoreTable table = door::parseScoreFile(bytes, callers_[0].name, today());
  EXPECT_EQ(table.records.size(), static_cast<std::size_t>(kDoors));
}

}  // namespace
