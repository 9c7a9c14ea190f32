// Many callers at once under the faults of real use: doors killed (SIGKILL) at random instants
// and inside their saves on a slow disk (a preloaded library makes fsync() slow), the lock file
// deleted over and over while they save, and a door stopped (SIGSTOP) while it holds the lock
// long enough that the others' saves give up waiting and keep their results beside the file.
// Afterwards, and after one more ordinary visit's save, every result a caller saw confirmed (the
// question that follows the save) is in the score file with the balance that caller's screens
// added up, no result is wrong, no temporary or pending record is left, and the file parses
// strictly.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "door/scores/score_file.h"
#include "door/scores/score_screens.h"
#include "tests/stress/stress_caller.h"
#include "tests/support/door_directory.h"
#include "tests/support/pty.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using stress::Caller;
using stress::Clock;

// The environment of a door on a slow disk: the parent's, with the preloaded library and its
// delays. A sanitized door checks that its runtime comes first among the libraries, and a
// preloaded one comes before it; the check is turned off rather than the slow disk.
class SlowDisk {
 public:
  // failDirectorySync: the error number a directory's fsync() fails with; 0 for none.
  SlowDisk(int fsyncMs, int renameMs, int failDirectorySync = 0) {
    std::string asanOptions;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      if (entry.starts_with("ASAN_OPTIONS="))
        asanOptions = entry.substr(13) + ":";
      else if (!entry.starts_with("LD_PRELOAD=") && !entry.starts_with("SKAMP_SLOW_") &&
               !entry.starts_with("SKAMP_FAIL_"))
        entries_.push_back(entry);
    }
    entries_.push_back("LD_PRELOAD=" SKAMP_SLOW_IO_SHIM);
    entries_.push_back("SKAMP_SLOW_FSYNC_MS=" + std::to_string(fsyncMs));
    entries_.push_back("SKAMP_SLOW_RENAME_MS=" + std::to_string(renameMs));
    entries_.push_back("SKAMP_FAIL_DIRECTORY_FSYNC=" + std::to_string(failDirectorySync));
    entries_.push_back("ASAN_OPTIONS=" + asanOptions + "verify_asan_link_order=0");
    for (std::string& entry : entries_) pointers_.push_back(entry.data());
    pointers_.push_back(nullptr);
  }
  SlowDisk(const SlowDisk&) = delete;
  SlowDisk& operator=(const SlowDisk&) = delete;
  char** environment() { return pointers_.data(); }

 private:
  std::vector<std::string> entries_;
  std::vector<char*> pointers_;
};

enum class Fate { Plays, KilledInSave, KilledAnywhere };

struct Node {
  Caller caller;
  Fate fate = Fate::Plays;
  Clock::duration killAfter{};  // after the game's end (in a save) or after the start
  Clock::time_point started;
  bool killed = false;
  bool killedInSave = false;  // the save had begun and was not confirmed yet
};

// Whether the process holds an exclusive flock on the file, as /proc/locks lists them:
// "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF" (waiters are marked "->").
bool holdsWriteLock(pid_t pid, const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return false;
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    if (line.find("->") != std::string::npos) continue;
    std::istringstream words(line);
    std::string number, kind, advisory, access, device;
    long owner = 0;
    if (!(words >> number >> kind >> advisory >> access >> owner >> device)) continue;
    const std::size_t colon = device.rfind(':');
    if (kind == "FLOCK" && access == "WRITE" && owner == pid && colon != std::string::npos &&
        device.substr(colon + 1) == std::to_string(st.st_ino))
      return true;
  }
  return false;
}

std::vector<std::string> namesEndingIn(const fs::path& dir, const std::string& extension) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == extension) names.push_back(e.path().filename());
  return names;
}

class FaultStress : public ::testing::Test {
 protected:
  Node& add(const std::string& name, int rounds) {
    Node& n = nodes_.emplace_back();
    Caller& c = n.caller;
    c.number = static_cast<int>(nodes_.size());
    c.name = name;
    c.rounds = rounds;
    c.patience = c.number % 3;
    c.seeScores = c.number % 2 == 1;
    c.line = std::make_unique<test_support::Pty>(test_support::Pty::Slave::HeldRaw);
    const std::string number = std::to_string(c.number);
    dir_.write("SKAMP-" + number + ".CFG", stress::configText("DOOR-" + number + ".SYS"));
    dir_.write("DOOR-" + number + ".SYS", stress::doorSys(c));
    return n;
  }

  // The environment is set in the child between fork and exec, where only a pointer may change.
  void start(Node& n, char** environment) {
    n.started = Clock::now();
    n.caller.door = std::make_unique<test_support::SkampProcess>(
        dir_.path(), std::vector<std::string>{"SKAMP-" + std::to_string(n.caller.number) + ".CFG"},
        [environment] {
          environ = environment;
          test_support::quietStdio();
        });
  }

  void kill(Node& n) {
    n.killedInSave = n.caller.gameEnded.has_value() && !n.caller.confirmed;
    n.caller.door->kill();
    n.killed = true;
    n.caller.closed = true;
  }

  // Reads from every open line and answers, running onTurn between reads, until every caller
  // has closed (or been killed) or done() holds. The limit only stops a hung run.
  void drive(const std::function<void()>& onTurn, const std::function<bool()>& done = nullptr,
             Clock::duration limit = 4min) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
      onTurn();
      if (done && done()) return;
      std::vector<pollfd> fds;
      std::vector<Caller*> owners;
      for (Node& n : nodes_) {
        if (n.caller.closed) continue;
        fds.push_back({n.caller.line->master(), POLLIN, 0});
        owners.push_back(&n.caller);
      }
      if (fds.empty()) return;
      if (poll(fds.data(), fds.size(), 5) <= 0) continue;
      for (std::size_t i = 0; i < fds.size(); ++i) {
        if (!(fds[i].revents & POLLIN) || !owners[i]->line->receive(0)) continue;
        owners[i]->react();
      }
    }
    ADD_FAILURE() << "callers still playing at the limit";
  }

  void expectPlayedThrough(Node& n) {
    SCOPED_TRACE(n.caller.name);
    Caller& c = n.caller;
    EXPECT_TRUE(c.door->waitForExit(60000));
    EXPECT_TRUE(c.closed) << "last bytes: "
                          << c.received().substr(
                                 c.received().size() > 300 ? c.received().size() - 300 : 0);
    EXPECT_TRUE(c.confirmed);
    EXPECT_TRUE(c.door->endedNormally()) << c.door->status();
    EXPECT_EQ(c.results, c.rounds);
  }

  // One more ordinary visit: its save merges what waits beside the file, and its save and
  // bulletins remove what killed doors left.
  void ordinaryVisit() {
    Node& n = add("Ordinary Caller", 0);
    start(n, environ);
    drive([] {});
    expectPlayedThrough(n);
  }

  // The score file strictly: "name",score,"mm-dd-yyyy" lines after last month's (nobody's),
  // highest first, each player once; every confirmed result there with its balance, any
  // other result there only with its balance; nothing left beside it.
  void expectEveryConfirmedResult() {
    const std::string bytes = dir_.read("SKAMP.SCO");
    std::map<std::string, long long> balance;
    stress::readScoreFileStrictly(bytes, balance);
    if (HasFatalFailure()) return;
    const std::size_t entries = balance.size();
    int confirmed = 0;
    for (const Node& n : nodes_) {
      const Caller& c = n.caller;
      SCOPED_TRACE(c.name);
      const auto found = balance.find(c.name);
      if (c.confirmed) {
        ++confirmed;
        ASSERT_NE(found, balance.end());
      }
      if (found != balance.end()) {
        EXPECT_EQ(found->second, c.won);
        balance.erase(found);
      }
    }
    EXPECT_TRUE(balance.empty()) << "players nobody played: " << balance.begin()->first;
    EXPECT_GT(confirmed, 0);
    const door::ScoreTable table = door::parseScoreFile(bytes, "", stress::today());
    EXPECT_EQ(table.records.size(), entries);

    EXPECT_EQ(namesEndingIn(dir_.path(), ".tmp"), std::vector<std::string>{});
    EXPECT_EQ(namesEndingIn(dir_.path(), ".PND"), std::vector<std::string>{});
    EXPECT_FALSE(dir_.has("DPERR.LOG")) << dir_.read("DPERR.LOG");
  }

  // Declared first, so it goes last: the doors are killed and their lines closed before the
  // directory is removed.
  test_support::DoorDirectory dir_{"skamp-faults-"};
  std::deque<Node> nodes_;
};

// Waves of eight doors on a slow disk: a quarter killed inside their saves (or the bulletins
// after), a quarter at a random instant, while the lock file is deleted every millisecond.
TEST_F(FaultStress, KilledDoorsAndADeletedLockFileLoseNoConfirmedResult) {
  ASSERT_TRUE(fs::exists(test_support::skampPath()));
  constexpr int kWaves = 8, kDoors = 8;
  const unsigned seed = std::random_device{}();
  RecordProperty("seed", std::to_string(seed));
  std::mt19937 random(seed);
  SlowDisk slow(60, 0);

  std::atomic<bool> deleting{true};
  std::atomic<long> deletions{0};
  const std::string lockFile = dir_.file("SKAMP.SCO.LCK");
  std::thread deleter([&] {
    while (deleting) {
      if (::unlink(lockFile.c_str()) == 0) ++deletions;
      std::this_thread::sleep_for(1ms);
    }
  });

  int killedInSave = 0;
  for (int wave = 0; wave < kWaves; ++wave) {
    std::vector<Node*> wavesNodes;
    for (int i = 0; i < kDoors; ++i) {
      Node& n = add("Fault " + std::to_string(wave) + "-" + std::to_string(i),
                    std::uniform_int_distribution<int>(0, 3)(random));
      n.fate = i % 4 == 1 ? Fate::KilledInSave : i % 4 == 2 ? Fate::KilledAnywhere : Fate::Plays;
      n.killAfter =
          n.fate == Fate::KilledInSave
              ? Clock::duration(std::uniform_int_distribution<int>(0, 300)(random) * 1ms)
              : Clock::duration(std::uniform_int_distribution<int>(200, 3000)(random) * 1ms);
      wavesNodes.push_back(&n);
    }
    for (Node* n : wavesNodes) start(*n, slow.environment());
    drive([&] {
      const auto now = Clock::now();
      for (Node* n : wavesNodes) {
        if (n->caller.closed) continue;
        if ((n->fate == Fate::KilledInSave && n->caller.gameEnded &&
             now >= *n->caller.gameEnded + n->killAfter) ||
            (n->fate == Fate::KilledAnywhere && now >= n->started + n->killAfter)) {
          kill(*n);
          killedInSave += n->killedInSave;
        }
      }
    });
    for (Node* n : wavesNodes)
      if (!n->killed) expectPlayedThrough(*n);
  }
  deleting = false;
  deleter.join();

  ordinaryVisit();
  expectEveryConfirmedResult();
  // The faults did happen.
  EXPECT_GT(deletions.load(), 0);
  EXPECT_GT(killedInSave, 0);
  RecordProperty("lock_file_deletions", std::to_string(deletions.load()));
  RecordProperty("killed_in_save", std::to_string(killedInSave));
}

// A door stopped while it holds the lock (its renames slowed so it is caught there): three
// callers who finish their games meanwhile are told the save is waiting, keep their results
// beside the file after the limit and carry on; the stopped door goes on when continued, and
// the next save merges the three.
TEST_F(FaultStress, ADoorStoppedHoldingTheLockCostsNobodyTheirResult) {
  ASSERT_TRUE(fs::exists(test_support::skampPath()));
  if (!fs::exists("/proc/locks")) GTEST_SKIP() << "no /proc/locks to find the lock's holder by";
  SlowDisk holderDisk(0, 700);
  Node& holder = add("Stopped Holder", 0);
  std::vector<Node*> waiting;
  for (int i = 1; i <= 3; ++i) {
    Node& n = add("Waiting Caller " + std::to_string(i), i);
    n.caller.hold = true;
    waiting.push_back(&n);
  }
  start(holder, holderDisk.environment());
  for (Node* n : waiting) start(*n, environ);

  const std::string lockFile = dir_.file("SKAMP.SCO.LCK");
  bool stopped = false;
  const auto allHolding = [&] {
    for (Node* n : waiting)
      if (!n->caller.heldAnswer) return false;
    return true;
  };
  drive(
      [&] {
        if (stopped || !holdsWriteLock(holder.caller.door->pid(), lockFile)) return;
        ::kill(holder.caller.door->pid(), SIGSTOP);
        stopped = true;
      },
      [&] { return (stopped && allHolding()) || holder.caller.closed; });
  ASSERT_TRUE(stopped && allHolding()) << "the holder was never caught holding the lock";
  // Stopped inside the slowed rename, so still holding.
  ASSERT_TRUE(holdsWriteLock(holder.caller.door->pid(), lockFile));

  for (Node* n : waiting) n->caller.release();
  drive([] {},
        [&] {
          for (Node* n : waiting)
            if (!n->caller.closed) return false;
          return true;
        });
  for (Node* n : waiting) {
    expectPlayedThrough(*n);
    EXPECT_NE(n->caller.received().find(door::kSavingLine), std::string::npos);
  }
  // Their results wait beside the file.
  EXPECT_EQ(namesEndingIn(dir_.path(), ".PND").size(), waiting.size());

  ::kill(holder.caller.door->pid(), SIGCONT);
  drive([] {});
  expectPlayedThrough(holder);

  ordinaryVisit();
  expectEveryConfirmedResult();
}

// A disk that cannot sync a directory after the score file was renamed into it: the file is in
// place, so the save stands and the visit ends as usual; the sysop is told on standard error.
TEST(DirectorySync, AFailedSyncAfterTheRenameIsToldNotAFailedSave) {
  ASSERT_TRUE(fs::exists(test_support::skampPath()));
  test_support::DoorDirectory dir("skamp-dirsync-");
  const std::string before = dir.read("SKAMP.SCO");
  SlowDisk failing(0, 0, EIO);
  char** environment = failing.environment();
  const test_support::TempDir outputs("skamp-dirsync-err-");
  const std::string errPath = outputs.file("err");
  // Keys: past the logo, the title and the new player's notice, a game quit at its first move,
  // no scores, and the last Enter.
  const int keys = test_support::keysPipe("\r\r\r1\rQ\rN\r\r");
  test_support::SkampProcess door(dir.path(), {"LOCAL"}, [&] {
    environ = environment;
    test_support::quietStdio(keys);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(err, 2);
  });
  ::close(keys);
  ASSERT_TRUE(door.waitForExit(20000));
  EXPECT_TRUE(door.endedNormally());
  EXPECT_NE(dir.read("SKAMP.SCO"), before);
  EXPECT_NE(dir.read("SKAMP.SCO").find("\"SysOp\",0,"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir.file("DPERR.LOG")));
  const std::string err = test_support::readFile(errPath);
  EXPECT_NE(err.find("SKAMP: syncing " + fs::canonical(dir.path()).string() +
                     ": Input/output error (the file is saved)"),
            std::string::npos)
      << err;
}

}  // namespace
