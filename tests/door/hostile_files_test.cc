// What a door directory others may write can hold in place of the door's files: FIFOs, links
// to devices, directories, sockets, files far too large, and links planted by another user.
// Each file the door reads ends the visit at once through the error trap, a pending record is
// skipped and left alone, and nothing outside the directory is written, created or read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "common/door_config.h"
#include "door/foundation/operator_notice.h"
#include "door/program/error_trap.h"
#include "door/scores/accounts.h"
#include "door/scores/score_file.h"
#include "door/scores/score_screens.h"
#include "door/screens/instructions.h"
#include "door/screens/menu.h"
#include "tests/door/door_harness.h"
#include "tests/support/door_directory.h"
#include "tests/support/temp_dir.h"

namespace door {
namespace {

namespace fs = std::filesystem;
using testing::DoorHarness;

// What the operator is told, recorded instead of written.
struct RecordedDiagnostics : platform::Diagnostics {
  std::vector<std::string> standardError, systemLog;
  void toStandardError(const std::string& line, When) override { standardError.push_back(line); }
  void toSystemLog(const std::string& line) override { systemLog.push_back(line); }
};

// Something other than a file of the door's, put at a name.
enum class Hostile { Fifo, DevZero, Directory, Socket, Oversized };

const char* nameOf(Hostile kind) {
  switch (kind) {
    case Hostile::Fifo:
      return "a FIFO";
    case Hostile::DevZero:
      return "a link to /dev/zero";
    case Hostile::Directory:
      return "a directory";
    case Hostile::Socket:
      return "a socket";
    case Hostile::Oversized:
      return "a file past the cap";
  }
  return "";
}

// Keeps a socket bound at a name open while it lives.
struct BoundSocket {
  int fd = -1;
  ~BoundSocket() {
    if (fd >= 0) ::close(fd);
  }
};

void plant(const std::string& name, Hostile kind, std::size_t cap, BoundSocket& socket) {
  fs::remove_all(name);
  switch (kind) {
    case Hostile::Fifo:
      ASSERT_EQ(mkfifo(name.c_str(), 0644), 0);
      break;
    case Hostile::DevZero:
      fs::create_symlink("/dev/zero", name);
      break;
    case Hostile::Directory:
      fs::create_directory(name);
      break;
    case Hostile::Socket: {
      socket.fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::snprintf(address.sun_path, sizeof address.sun_path, "%s", name.c_str());
      ASSERT_EQ(::bind(socket.fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
      break;
    }
    case Hostile::Oversized:
      test_support::writeFile(name, std::string(cap + 1, '\n'));
      break;
  }
}

constexpr Hostile kEveryKind[] = {Hostile::Fifo, Hostile::DevZero, Hostile::Directory,
                                  Hostile::Socket, Hostile::Oversized};

// Each file the door reads, each kind of thing in its place: error 70 at that step, at once.
TEST(HostileFiles, EachFileTheDoorReadsIsRefusedAtOnce) {
  alarm(120);  // a read that blocks ends the test program instead of the run
  struct Place {
    const char* name;
    std::size_t cap;
    int location;
    std::function<void(DoorHarness&)> run;  // the step that reads it
  };
  const Place places[] = {
      {"SKAMP.CFG", 16 * 1024, kLocationConfig,
       [](DoorHarness& h) { startSession(h.s, "SKAMP.CFG"); }},
      {"DOOR.SYS", 16 * 1024, kLocationDropFile,
       [](DoorHarness& h) { startSession(h.s, "SKAMP.CFG"); }},
      {"SKAMP.SCO", kScoreFileCap, kLocationLoadScores,
       [](DoorHarness& h) {
         startSession(h.s, "SKAMP.CFG");
         h.loadScores();
       }},
      {"SKAMP.TXT", 1 << 20, kLocationInstructions,
       [](DoorHarness& h) {
         startSession(h.s, "SKAMP.CFG");
         showInstructions(h.s);
       }},
  };
  for (const Place& place : places) {
    for (const Hostile kind : kEveryKind) {
      SCOPED_TRACE(std::string(place.name) + " as " + nameOf(kind));
      DoorHarness h;
      h.writeVisitFiles();
      BoundSocket socket;
      plant(place.name, kind, place.cap, socket);
      DoorFailure failure;
      try {
        place.run(h);
        ADD_FAILURE() << "read without a failure";
      } catch (const DoorFailure& f) {
        failure = f;
      }
      EXPECT_EQ(failure.errorNumber, 70);
      EXPECT_EQ(failure.location, place.location);
    }
  }
  alarm(0);
}

// A pending record that is no record is skipped and left where it is; the load and the save
// go on with the rest.
TEST(HostileFiles, APendingRecordThatIsNoFileIsSkippedAndLeftAlone) {
  alarm(120);
  for (const Hostile kind : kEveryKind) {
    SCOPED_TRACE(nameOf(kind));
    DoorHarness h;
    h.startLocal();
    h.writeFile("SKAMP.SCO", "\"Old\",7\r\n\"A\",500,\"03-01-1991\"\r\n");
    BoundSocket socket;
    const std::string hostile = "SKAMP.SCO.9-0.PND";
    plant(hostile, kind, kPendingRecordCap, socket);
    h.writeFile("SKAMP.SCO.9-1.PND", "\"B\",900,\"03-02-1991\"\r\n");
    h.loadScores();
    EXPECT_EQ(h.s.scores.records.size(), 2u);
    h.settleAndLeaveMenu();
    h.s.accountBalance = 100;
    h.pressKeys("N\r\r");
    EXPECT_TRUE(h.endsProgram([&] { finishGame(h.s); }));
    EXPECT_EQ(h.readFile("SKAMP.SCO"),
              "\"Old\",7\r\n\"B\",900,\"03-02-1991\"\r\n\"A\",500,\"03-01-1991\"\r\n"
              "\"SysOp\",100,\"03-14-1991\"\r\n");
    EXPECT_TRUE(fs::exists(fs::symlink_status(hostile))) << "left alone";
    EXPECT_FALSE(h.fileExists("SKAMP.SCO.9-1.PND")) << "the readable record was taken up";
  }
  alarm(0);
}

// Runs f as a test step that must end in the error trap's failure; the failure.
DoorFailure failureOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const DoorFailure& failure) {
    return failure;
  }
  ADD_FAILURE() << "no failure";
  return {};
}

// Links another user planted in a door directory anyone may write, with the door run as root:
// the score file and a bulletin are not followed, the lock file and the log are never links,
// and the files they lead to stay as they were. The door's own link still works.
TEST(HostileFiles, LinksAnotherUserPlantedAreNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a link another user owns";
  const test_support::TempDir outside("skamp-outside-");
  outside.write("PRECIOUS", "precious\r\n");
  const std::string precious = outside.file("PRECIOUS");
  const std::string created = outside.file("CREATED");
  const auto plantLink = [](const std::string& target, const std::string& name) {
    fs::create_symlink(target, name);
    ASSERT_EQ(lchown(name.c_str(), 65534, 65534), 0);
  };
  {
    SCOPED_TRACE("the score file");
    DoorHarness h;
    ASSERT_EQ(chmod(h.dir().c_str(), 0777), 0);
    h.startCaller();
    fs::remove("SKAMP.SCO");
    plantLink(precious, "SKAMP.SCO");
    const DoorFailure f = failureOf([&] { h.loadScores(); });
    EXPECT_EQ(f.errorNumber, 70);
    EXPECT_EQ(f.location, kLocationLoadScores);
    h.s.accountBalance = 100;
    EXPECT_EQ(failureOf([&] {
                saveScores(ScoreSave{scoreVisit(h.s), 100, h.s.scores, {}, {}, {}});
              }).location,
              kLocationSaveScores);
  }
  {
    SCOPED_TRACE("the lock file");
    DoorHarness h;
    h.startCaller();
    h.loadScores();
    plantLink(created, "SKAMP.SCO.LCK");
    h.s.accountBalance = 100;
    const DoorFailure f = failureOf([&] {
      saveScores(ScoreSave{scoreVisit(h.s), 100, h.s.scores, {}, {}, {}});
    });
    EXPECT_EQ(f.errorNumber, 70);
    EXPECT_EQ(f.location, kLocationSaveScores);
  }
  {
    SCOPED_TRACE("a bulletin");
    testing::VisitOptions o;
    o.withBulletins = true;
    DoorHarness h;
    h.startCaller(o);
    h.loadScores();
    common::loadBulletinPaths("SKAMP.CFG", h.s.config);
    plantLink(precious, "BULL.SCR");
    const DoorFailure f = failureOf([&] { writeBulletins(h.s); });
    EXPECT_EQ(f.errorNumber, 70);
    EXPECT_EQ(f.location, kLocationColourBulletin);
  }
  {
    SCOPED_TRACE("the error log");
    DoorHarness h;
    RecordedDiagnostics told;
    h.s.diagnostics = &told;
    h.startCaller();
    plantLink(precious, "DPERR.LOG");
    EXPECT_TRUE(h.endsProgram([&] { errorTrap(h.s, 53, kLocationInstructions); }));
    ASSERT_EQ(told.systemLog.size(), 2u) << "the record goes to the system log instead";
    EXPECT_TRUE(told.systemLog[1].starts_with("SKAMP: DPERR.LOG not written: opening DPERR.LOG"))
        << told.systemLog[1];
  }
  EXPECT_EQ(test_support::readFile(precious), "precious\r\n");
  EXPECT_FALSE(fs::exists(created));
  EXPECT_EQ(outside.names(), std::set<std::string>{"PRECIOUS"});
}

// The sysop hears once per start that the door directory is open to others: on standard error,
// or the system log where standard error is the caller's.
TEST(HostileFiles, ADoorDirectoryOthersMayWriteIsToldOnce) {
  struct Case {
    mode_t mode;
    bool told;
  };
  for (const Case& c :
       {Case{0777, true}, Case{0775, true}, Case{01777, false}, Case{0755, false}}) {
    SCOPED_TRACE(c.mode);
    DoorHarness h;
    RecordedDiagnostics told;
    h.s.diagnostics = &told;
    h.writeVisitFiles();
    ASSERT_EQ(chmod(h.dir().c_str(), c.mode), 0);
    h.pressKeys(test_support::kLocalVisitKeys);
    h.runProgram("LOCAL");
    EXPECT_TRUE(h.s.visitClosed);
    EXPECT_TRUE(told.systemLog.empty());
    if (!c.told) {
      EXPECT_TRUE(told.standardError.empty());
      continue;
    }
    ASSERT_EQ(told.standardError.size(), 1u);
    EXPECT_TRUE(told.standardError[0].starts_with(
        "SKAMP: warning: other users may write in the door directory " +
        fs::canonical(h.dir()).string() + " "))
        << told.standardError[0];
  }
}

}  // namespace
}  // namespace door
