// DOS names resolved in a scratch directory, the line reader, atomic replacement (through
// links, in steps, and the litter of killed saves), versions of a file, and the lock files
// (a wait in the kernel, lock files deleted under their holders), each against the real file
// system.
#include "platform/files.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/failure.h"
#include "tests/support/lock_files.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// A scratch directory that is also the current directory while a test runs.
class ScratchDir : public testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/skamp_files_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    oldCwd_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    // A lock wait given up lets go from a thread that names the lock file relative to here.
    EXPECT_TRUE(test_support::awaitLockFilesClosed(dir_)) << "a lock file is still open";
    fs::current_path(oldCwd_);
    fs::remove_all(dir_);
  }

  void put(const std::string& rel, const std::string& bytes) {
    fs::create_directories(fs::path(dir_ + "/" + rel).parent_path());
    const int fd = ::open((dir_ + "/" + rel).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
  }

  // Names in the directory other than the given ones (leftover temporaries).
  std::vector<std::string> entries() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  static FailureKind kindOf(const std::function<void()>& f) {
    try {
      f();
    } catch (const PlatformError& e) {
      return e.kind;
    }
    return FailureKind::Other;
  }

  std::string dir_;
  fs::path oldCwd_;
};

using DosPath = ScratchDir;

TEST_F(DosPath, NamesResolveWithoutRegardToCase) {
  put("skamp.cfg", "");
  put("bbs/door.sys", "");
  put("Node1/CALLINFO.bbs", "");
  put("twin/readme", "");
  put("twin/README", "");
  put("twin/ReadMe.TXT", "");
  put("twin/readme.txt", "");
  put("twin/Readme.Txt", "");
  put("Dup/x", "");
  put("DUP/x", "");

  struct Case {
    std::string name;
    std::string resolved;
  };
  const Case cases[] = {
      {"SKAMP.CFG", "skamp.cfg"},
      {"skamp.cfg", "skamp.cfg"},
      {"D:\\BBS\\DOOR.SYS", "bbs/door.sys"},
      {"c:bbs/Door.Sys", "bbs/door.sys"},
      {"BBS\\\\DOOR.SYS", "bbs/door.sys"},
      {"NODE1\\CALLINFO.BBS", "Node1/CALLINFO.bbs"},
      {"BBS\\NEW.TXT", "bbs/NEW.TXT"},          // not there yet: kept for creating
      {"TWIN\\README", "twin/README"},          // the exact one of two
      {"twin/readme", "twin/readme"},           // the other exact one
      {"TWIN\\README.TXT", "twin/README.TXT"},  // two inexact, no exact: as given
      {"./SKAMP.CFG", "./skamp.cfg"},
      {dir_ + "/BBS/DOOR.SYS", dir_ + "/bbs/door.sys"},
      {dir_ + "\\bbs\\door.sys", dir_ + "/bbs/door.sys"},
  };
  for (const Case& c : cases) EXPECT_EQ(resolveDosPath(c.name), c.resolved) << c.name;

  // Below another directory than the current one: names and a drive's root are below it, an
  // absolute name stays where it is.
  const Case below[] = {
      {"DOOR.SYS", "bbs/door.sys"},
      {"D:\\DOOR.SYS", "bbs/door.sys"},
      {"..\\SKAMP.CFG", "bbs/../skamp.cfg"},
      {"NEW.TXT", "bbs/NEW.TXT"},
      {dir_ + "/Node1/callinfo.bbs", dir_ + "/Node1/CALLINFO.bbs"},
  };
  for (const Case& c : below) EXPECT_EQ(resolveDosPath(c.name, "bbs"), c.resolved) << c.name;
}

TEST_F(DosPath, MissingOrAmbiguousDirectoriesAndEmptyNames) {
  put("skamp.cfg", "");
  put("Dup/x", "");
  put("DUP/x", "");
  struct Case {
    std::string name;
    FailureKind kind;
  };
  const Case cases[] = {
      {"", FailureKind::BadFileName},
      {"D:", FailureKind::BadFileName},
      {"D:\\", FailureKind::BadFileName},
      {"NOWHERE\\SKAMP.CFG", FailureKind::PathNotFound},
      {"dup\\x", FailureKind::PathNotFound},        // two inexact directories
      {"SKAMP.CFG\\X", FailureKind::PathNotFound},  // a file is not a directory
      {std::string("A\0B", 3), FailureKind::BadFileName},
  };
  for (const Case& c : cases) EXPECT_EQ(kindOf([&] { resolveDosPath(c.name); }), c.kind) << c.name;
}

using Lines = ScratchDir;

TEST_F(Lines, LineEndsOfEveryKind) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", {}},
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"one\ntwo\n", {"one", "two"}},
      {"one\r\ntwo", {"one", "two"}},  // a last line without an end
      {"a\rb\r\n", {"a", "b"}},        // a lone CR ends a line, as a DOS reader takes it
      {"one\rtwo\r", {"one", "two"}},
      {"one\rtwo", {"one", "two"}},
      {"\r\r\n\n", {"", "", ""}},
      {"\r\n\r\n", {"", ""}},
      {"x\n\ny", {"x", "", "y"}},
      {std::string("n\0l\xaf\r\n", 6), {std::string("n\0l\xaf", 4)}},
      // What hand editors leave: a byte-order mark, a DOS end-of-file mark.
      {"\xEF\xBB\xBFone\r\ntwo\r\n", {"one", "two"}},
      {"one\r\ntwo\r\n\x1A", {"one", "two"}},
      {"one\x1A\x1A\r\n", {"one"}},
      {"\x1A", {}},
      {"a\x1A"
       "b\r\n",
       {"a\x1A"
        "b"}},  // inside the text it is a character
  };
  for (const Case& c : cases) {
    put("f.txt", c.bytes);
    EXPECT_EQ(readLines("f.txt"), c.lines);
    EXPECT_EQ(readFile("f.txt"), c.bytes);
  }
  EXPECT_EQ(kindOf([] { readLines("missing.txt"); }), FailureKind::FileNotFound);
  EXPECT_EQ(kindOf([] { readFile("nodir/f.txt"); }), FailureKind::FileNotFound);
}

using Writing = ScratchDir;

TEST_F(Writing, AppendCreatesThenAppendsAndCrlfEndsEveryLine) {
  EXPECT_EQ(crlfLines({}), "");
  EXPECT_EQ(crlfLines({"a", "", "b"}), "a\r\n\r\nb\r\n");
  appendFile("DPERR.LOG", crlfLines({"one"}));
  appendFile("DPERR.LOG", crlfLines({"two"}));
  EXPECT_EQ(readFile("DPERR.LOG"), "one\r\ntwo\r\n");
  struct stat st {};
  ASSERT_EQ(stat("DPERR.LOG", &st), 0);
  EXPECT_EQ(st.st_mode & 0600, 0600u);
  EXPECT_EQ(kindOf([] { appendFile("nodir/x", "y"); }), FailureKind::FileNotFound);
}

TEST_F(Writing, ReplaceSwapsTheWholeFileAndKeepsItsMode) {
  put("SKAMP.SCO", "old\r\n");
  ASSERT_EQ(chmod("SKAMP.SCO", 0640), 0);
  replaceFile("SKAMP.SCO", "new\r\n");
  EXPECT_EQ(readFile("SKAMP.SCO"), "new\r\n");
  struct stat st {};
  ASSERT_EQ(stat("SKAMP.SCO", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  replaceFile("fresh.txt", "");
  EXPECT_EQ(readFile("fresh.txt"), "");
  EXPECT_EQ(entries(), (std::vector<std::string>{"SKAMP.SCO", "fresh.txt"}));
}

TEST_F(Writing, AFailedRenameLeavesTheOldAndNoTemporary) {
  put("target/keep", "kept");
  EXPECT_THROW(replaceFile("target", "new"), PlatformError);
  EXPECT_EQ(readFile("target/keep"), "kept");
  EXPECT_EQ(entries(), std::vector<std::string>{"target"});
}

TEST_F(Writing, AFailedWriteLeavesTheOldAndNoTemporary) {
  put("SKAMP.SCO", "old\r\n");
  // A file size limit makes the write itself fail, even for root; done in a child so the
  // limit and the ignored signal stay there.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit small{1024, RLIM_INFINITY};
    if (setrlimit(RLIMIT_FSIZE, &small) != 0) _exit(2);
    try {
      replaceFile("SKAMP.SCO", std::string(4096, 'x'));
    } catch (const PlatformError&) {
      _exit(0);
    }
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the write should have failed with PlatformError";
  EXPECT_EQ(readFile("SKAMP.SCO"), "old\r\n");
  EXPECT_EQ(entries(), std::vector<std::string>{"SKAMP.SCO"});
}

// Runs f in a child as the unprivileged user nobody; the child's exit status: 0 when f returned,
// 10 + the failure's kind when it threw PlatformError.
int asNobody(const std::function<void()>& f) {
  const pid_t child = fork();
  if (child == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    try {
      f();
    } catch (const PlatformError& e) {
      _exit(10 + static_cast<int>(e.kind));
    }
    _exit(0);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

constexpr int kRefused = 10 + static_cast<int>(FailureKind::PermissionDenied);

// A replace honours the file's own permissions, not only the directory's: a file its owner
// kept from this user is refused, and one this user may write in a folder it may not is
// rewritten in place when the caller allows it.
TEST_F(Writing, ReplacingRespectsTheFilesOwnPermissions) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to play another user";
  ASSERT_EQ(chmod(".", 0755), 0);
  put("open/SKAMP.SCO", "old\r\n");  // root's 0644 file in a folder anyone may write
  ASSERT_EQ(chmod("open", 0777), 0);
  put("shut/BULL.SCR", "old\r\n");  // a file anyone may write in root's 0755 folder
  ASSERT_EQ(chmod("shut/BULL.SCR", 0666), 0);

  EXPECT_EQ(asNobody([] { replaceFile("open/SKAMP.SCO", "new\r\n"); }), kRefused);
  EXPECT_EQ(readFile("open/SKAMP.SCO"), "old\r\n");
  EXPECT_EQ(asNobody([] { replaceFile("shut/BULL.SCR", "new\r\n"); }), kRefused);
  EXPECT_EQ(readFile("shut/BULL.SCR"), "old\r\n");
  EXPECT_EQ(
      asNobody([] { replaceFile("shut/BULL.SCR", "new\r\n", DirectoryRefuses::WriteInPlace); }), 0);
  EXPECT_EQ(readFile("shut/BULL.SCR"), "new\r\n");
  struct stat st {};
  ASSERT_EQ(stat("shut/BULL.SCR", &st), 0);
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_EQ(st.st_mode & 07777, 0666u);
  EXPECT_EQ(std::distance(fs::directory_iterator("open"), fs::directory_iterator()), 1);
}

TEST_F(Writing, RootKeepsTheReplacedFilesOwnerAndGroup) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a file away";
  put("SKAMP.SCO", "old\r\n");
  ASSERT_EQ(chown("SKAMP.SCO", 65534, 65534), 0);
  ASSERT_EQ(chmod("SKAMP.SCO", 0640), 0);
  replaceFile("SKAMP.SCO", "new\r\n");
  struct stat st {};
  ASSERT_EQ(stat("SKAMP.SCO", &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(readFile("SKAMP.SCO"), "new\r\n");
}

using Locks = ScratchDir;

TEST_F(Locks, ReadersShareAndTheWriterExcludes) {
  const std::chrono::milliseconds brief(50);
  {
    FileLock a("SKAMP.SCO", FileLock::Mode::Shared, brief);
    FileLock b("SKAMP.SCO", FileLock::Mode::Shared, brief);
    EXPECT_TRUE(fs::exists("SKAMP.SCO.LCK"));
    EXPECT_EQ(kindOf([&] { FileLock w("SKAMP.SCO", FileLock::Mode::Exclusive, brief); }),
              FailureKind::PermissionDenied);
  }
  {
    FileLock w("SKAMP.SCO", FileLock::Mode::Exclusive, std::chrono::seconds(10));
    EXPECT_EQ(kindOf([&] { FileLock r("SKAMP.SCO", FileLock::Mode::Shared, brief); }),
              FailureKind::PermissionDenied);
    EXPECT_EQ(kindOf([&] { FileLock w2("SKAMP.SCO", FileLock::Mode::Exclusive, brief); }),
              FailureKind::PermissionDenied);
    // Another file's lock is no conflict.
    FileLock other("SKAMP.TXT", FileLock::Mode::Exclusive, brief);
  }
  // Released on destruction. A wait given up above may take the lock for a moment as it
  // comes, so this one waits longer.
  FileLock again("SKAMP.SCO", FileLock::Mode::Exclusive, std::chrono::seconds(10));
  EXPECT_EQ(kindOf([] { FileLock l("nodir/SKAMP.SCO", FileLock::Mode::Shared); }),
            FailureKind::FileNotFound);
}

TEST_F(Locks, AConflictThatEndsInTimeIsWaitedFor) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    {
      FileLock w("SKAMP.SCO", FileLock::Mode::Exclusive);
      if (::write(ready[1], "x", 1) != 1) _exit(1);
      usleep(150 * 1000);
    }
    _exit(0);
  }
  char c;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  EXPECT_NO_THROW(FileLock r("SKAMP.SCO", FileLock::Mode::Shared, std::chrono::seconds(10)));
  int status = 0;
  waitpid(child, &status, 0);
  ::close(ready[0]);
  ::close(ready[1]);
}

// Process numbers for temporaries' owners: one that has ended, one that lives on until the end
// of the test.
class Processes {
 public:
  Processes() {
    dead_ = fork();
    if (dead_ == 0) _exit(0);
    waitpid(dead_, nullptr, 0);
    live_ = fork();
    if (live_ == 0) {
      pause();
      _exit(0);
    }
  }
  ~Processes() {
    kill(live_, SIGKILL);
    waitpid(live_, nullptr, 0);
  }
  std::string dead() const { return std::to_string(dead_); }
  std::string live() const { return std::to_string(live_); }

 private:
  pid_t dead_ = -1;
  pid_t live_ = -1;
};

// A save killed between writing its temporary and the rename leaves the temporary; the next
// replace of the same file removes it when its process is gone, and nothing else.
TEST_F(Writing, AReplaceRemovesTheTemporariesOfProcessesThatAreGone) {
  const Processes p;
  const std::string self = std::to_string(getpid());
  struct Case {
    std::string name;
    bool stays;
  };
  const Case cases[] = {
      {"SKAMP.SCO." + p.dead() + "-0.tmp", false},
      {"SKAMP.SCO." + p.dead() + "-17.tmp", false},
      {"SKAMP.SCO." + p.live() + "-0.tmp", true},  // another node's save under way
      {"SKAMP.SCO." + self + "-50.tmp", true},     // this process's own
      {"SKAMP.SCO." + p.dead() + "-0.PND", true},  // a pending record is data, not litter
      {"SKAMP.TXT." + p.dead() + "-0.tmp", true},  // another file's
      {"SKAMP.SCO." + p.dead() + ".tmp", true},    // not a temporary's name
      {"SKAMP.SCO.x" + p.dead() + "-0.tmp", true},
      {"SKAMP.SCO." + p.dead() + "-0-1.tmp", true},
      {"SKAMP.SCO.LCK", true},
  };
  put("SKAMP.SCO", "old\r\n");
  for (const Case& c : cases) put(c.name, "left\r\n");
  replaceFile("SKAMP.SCO", "new\r\n");
  EXPECT_EQ(readFile("SKAMP.SCO"), "new\r\n");
  for (const Case& c : cases) EXPECT_EQ(fs::exists(c.name), c.stays) << c.name;
}

TEST_F(Writing, AStagedFileIsOnDiskBeforeItsRenameAndGoneWhenNotUsed) {
  put("SKAMP.SCO", "old\r\n");
  const std::string temp = "SKAMP.SCO." + std::to_string(getpid()) + "-0.tmp";
  {
    StagedFile staged("SKAMP.SCO", "new\r\n");
    EXPECT_EQ(readFile("SKAMP.SCO"), "old\r\n");
    EXPECT_EQ(entries(), (std::vector<std::string>{"SKAMP.SCO", temp}));
    EXPECT_EQ(readFile(temp), "new\r\n");
  }
  EXPECT_EQ(entries(), std::vector<std::string>{"SKAMP.SCO"});
  StagedFile staged("SKAMP.SCO", "new\r\n");
  staged.replace();
  EXPECT_FALSE(staged.syncDirectory().has_value());
  EXPECT_EQ(readFile("SKAMP.SCO"), "new\r\n");
  EXPECT_EQ(entries(), std::vector<std::string>{"SKAMP.SCO"});
}

// A pending record is published under a name of its own; an older one of a process that had the
// same number is never replaced.
TEST_F(Writing, PublishingUnderANewNameNeverReplacesAnotherFile) {
  const std::string self = std::to_string(getpid());
  put("SKAMP.SCO", "table\r\n");
  put("SKAMP.SCO." + self + "-0.PND", "older\r\n");
  std::vector<std::string> published;
  for (const char* bytes : {"one\r\n", "two\r\n"}) {
    StagedFile record("SKAMP.SCO", bytes);
    published.push_back(record.publishAsNew(".PND"));
    EXPECT_FALSE(record.syncDirectory().has_value());
  }
  EXPECT_EQ(published, (std::vector<std::string>{"SKAMP.SCO." + self + "-1.PND",
                                                 "SKAMP.SCO." + self + "-2.PND"}));
  EXPECT_EQ(readFile("SKAMP.SCO." + self + "-0.PND"), "older\r\n");
  EXPECT_EQ(readFile(published[0]), "one\r\n");
  EXPECT_EQ(readFile(published[1]), "two\r\n");
  EXPECT_EQ(readFile("SKAMP.SCO"), "table\r\n");
  put("SKAMP.SCO.LCK", "");
  put("SKAMP.SCO.7-0.tmp", "");
  put("OTHER.7-0.PND", "");
  EXPECT_EQ(filesNamedAfter("SKAMP.SCO", ".PND"),
            (std::vector<std::string>{"SKAMP.SCO." + self + "-0.PND", published[0], published[1]}));
  EXPECT_TRUE(removeFile(published[0]));
  EXPECT_TRUE(removeFile(published[0]));  // gone already: nothing to do
  EXPECT_FALSE(fs::exists(published[0]));
}

using Links = ScratchDir;

// Sysops share one score table between door directories by a link: a replace goes to the file
// the link leads to, with its temporary beside that file, and the link stays a link; the lock
// is beside that file too, so every directory's door takes the same one.
TEST_F(Links, AReplaceThroughALinkReplacesWhereItLeadsAndKeepsTheLink) {
  const Processes p;
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // name, what it holds
    std::string name;
    std::string target;
    bool targetExists;
  };
  const Case cases[] = {
      {"beside its target", {{"a/SKAMP.SCO", "REAL.SCO"}}, "a/SKAMP.SCO", "a/REAL.SCO", true},
      {"into another directory",
       {{"b/door/SKAMP.SCO", "../shared/SKAMP.SCO"}},
       "b/door/SKAMP.SCO",
       "b/shared/SKAMP.SCO",
       true},
      {"a chain of two",
       {{"c/door/SKAMP.SCO", "NEXT"}, {"c/door/NEXT", "../shared/TABLE"}},
       "c/door/SKAMP.SCO",
       "c/shared/TABLE",
       true},
      {"an absolute link",
       {{"d/SKAMP.SCO", dir_ + "/d/shared/T"}},
       "d/SKAMP.SCO",
       "d/shared/T",
       true},
      {"a link to nothing yet", {{"e/SKAMP.SCO", "NEW.SCO"}}, "e/SKAMP.SCO", "e/NEW.SCO", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::create_directories(fs::path(c.name).parent_path());
    fs::create_directories(fs::path(c.target).parent_path());
    if (c.targetExists) put(c.target, "old\r\n");
    for (const auto& [name, holds] : c.links) fs::create_symlink(holds, name);
    const std::string litter = c.target + "." + p.dead() + "-0.tmp";
    put(litter, "");

    EXPECT_TRUE(fs::equivalent(fs::path(followLinks(c.name)).parent_path(),
                               fs::path(c.target).parent_path()));
    EXPECT_EQ(fs::path(followLinks(c.name)).filename(), fs::path(c.target).filename());
    replaceFile(c.name, "new\r\n");
    EXPECT_EQ(readFile(c.target), "new\r\n");
    for (const auto& [name, holds] : c.links) {
      EXPECT_TRUE(fs::is_symlink(name)) << name;
      EXPECT_EQ(fs::read_symlink(name).string(), holds);
    }
    EXPECT_FALSE(fs::exists(litter));
    {
      FileLock lock(c.name, FileLock::Mode::Exclusive, std::chrono::seconds(10));
      EXPECT_TRUE(fs::exists(c.target + ".LCK"));
      EXPECT_FALSE(fs::exists(c.name + ".LCK"));
      // The same lock, whichever name it is taken by.
      EXPECT_EQ(kindOf([&] {
                  FileLock other(c.target, FileLock::Mode::Exclusive,
                                 std::chrono::milliseconds(20));
                }),
                FailureKind::PermissionDenied);
    }
    // Nothing else beside the link or the target: no temporary, no plain file for the link.
    for (const auto& dir : {fs::path(c.name).parent_path(), fs::path(c.target).parent_path()})
      for (const auto& e : fs::directory_iterator(dir))
        EXPECT_NE(e.path().extension(), ".tmp") << e.path();
  }
}

TEST_F(Links, ALoopOfLinksIsAFailureAndWritesNothing) {
  fs::create_symlink("B", "A");
  fs::create_symlink("A", "B");
  EXPECT_THROW(followLinks("A"), PlatformError);
  EXPECT_THROW(replaceFile("A", "new\r\n"), PlatformError);
  EXPECT_THROW(FileLock("A", FileLock::Mode::Exclusive), PlatformError);
  EXPECT_EQ(entries(), (std::vector<std::string>{"A", "B"}));
}

// Links in a door directory others may write: one another user planted is never followed, so
// a door run as root cannot be made to replace, create or read a file elsewhere; one this user
// or root made still is.
TEST_F(Links, OnlyLinksThisUserOrRootMadeAreFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a link another user owns";
  ASSERT_EQ(chmod(".", 0777), 0);
  put("elsewhere/TARGET", "precious\r\n");
  fs::create_symlink(dir_ + "/elsewhere/TARGET", "PLANTED.SCO");
  ASSERT_EQ(lchown("PLANTED.SCO", 65534, 65534), 0);
  fs::create_symlink(dir_ + "/elsewhere/NEW", "PLANTED.NEW");
  ASSERT_EQ(lchown("PLANTED.NEW", 65534, 65534), 0);
  for (const char* name : {"PLANTED.SCO", "PLANTED.NEW"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(kindOf([&] { followLinks(name); }), FailureKind::PermissionDenied);
    EXPECT_EQ(kindOf([&] { replaceFile(name, "scores\r\n"); }), FailureKind::PermissionDenied);
    EXPECT_EQ(kindOf([&] { FileVersion version(name); }), FailureKind::PermissionDenied);
    EXPECT_EQ(kindOf([&] { FileLock lock(name, FileLock::Mode::Exclusive); }),
              FailureKind::PermissionDenied);
    EXPECT_EQ(kindOf([&] { filesNamedAfter(name, ".PND"); }), FailureKind::PermissionDenied);
  }
  EXPECT_EQ(readFile("elsewhere/TARGET"), "precious\r\n");
  EXPECT_FALSE(fs::exists("elsewhere/NEW"));
  EXPECT_FALSE(fs::exists("elsewhere/TARGET.LCK"));

  // Root's own link, followed by root and by another user alike.
  fs::create_symlink("elsewhere/TARGET", "OWN.SCO");
  replaceFile("OWN.SCO", "root's\r\n");
  EXPECT_EQ(readFile("elsewhere/TARGET"), "root's\r\n");
  ASSERT_EQ(chmod("elsewhere", 0777), 0);
  ASSERT_EQ(chmod("elsewhere/TARGET", 0666), 0);
  EXPECT_EQ(asNobody([] { replaceFile("OWN.SCO", "nobody's\r\n"); }), 0);
  EXPECT_EQ(readFile("elsewhere/TARGET"), "nobody's\r\n");
  // A link nobody made is nobody's own: followed when nobody runs the door, not when root does.
  fs::create_symlink("elsewhere/TARGET", "NOBODYS.SCO");
  ASSERT_EQ(lchown("NOBODYS.SCO", 65534, 65534), 0);
  EXPECT_EQ(asNobody([] { replaceFile("NOBODYS.SCO", "again\r\n"); }), 0);
  EXPECT_EQ(readFile("elsewhere/TARGET"), "again\r\n");
}

// The error log and a lock file are files of their own: a link at their name is a failure, not
// a way to append to, create or lock a file elsewhere, whoever made it.
TEST_F(Links, TheLogAndTheLockFileAreNeverLinks) {
  put("elsewhere/TARGET", "precious\r\n");
  fs::create_symlink("elsewhere/TARGET", "DPERR.LOG");
  fs::create_symlink("elsewhere/NEW", "NEWLOG.LOG");
  put("SKAMP.SCO", "table\r\n");
  fs::create_symlink("elsewhere/LOCK", "SKAMP.SCO.LCK");
  EXPECT_EQ(kindOf([] { appendFile("DPERR.LOG", "record\r\n"); }), FailureKind::PermissionDenied);
  EXPECT_EQ(kindOf([] { appendFile("NEWLOG.LOG", "record\r\n"); }), FailureKind::PermissionDenied);
  EXPECT_EQ(kindOf([] { FileLock lock("SKAMP.SCO", FileLock::Mode::Exclusive); }),
            FailureKind::PermissionDenied);
  EXPECT_EQ(readFile("elsewhere/TARGET"), "precious\r\n");
  EXPECT_FALSE(fs::exists("elsewhere/NEW"));
  EXPECT_FALSE(fs::exists("elsewhere/LOCK"));
}

using Hostile = ScratchDir;

// Whatever stands where a file should be is refused at once, never waited on or read without
// end: a FIFO with no writer would hold the open for ever, /dev/zero would fill memory, a
// directory or a socket is no text, and a file larger than the reader's cap is not read in
// part. A missing file is still FileNotFound.
TEST_F(Hostile, OnlyRegularFilesWithinTheCapAreRead) {
  alarm(60);  // a read that blocks ends the test program instead of the run
  ASSERT_EQ(mkfifo("fifo", 0644), 0);
  fs::create_symlink("/dev/zero", "zero");
  fs::create_directory("directory");
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", "socket");
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  put("large", std::string(1001, 'x'));
  put("fits", std::string(1000, 'x'));
  struct Case {
    const char* name;
    FailureKind kind;
  };
  const Case cases[] = {
      {"fifo", FailureKind::PermissionDenied},      {"zero", FailureKind::PermissionDenied},
      {"directory", FailureKind::PermissionDenied}, {"socket", FailureKind::PermissionDenied},
      {"large", FailureKind::PermissionDenied},     {"missing", FailureKind::FileNotFound}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kindOf([&] { readFile(c.name, 1000); }), c.kind);
    EXPECT_EQ(kindOf([&] { readLines(c.name, 1000); }), c.kind);
    if (c.kind != FailureKind::FileNotFound) {
      EXPECT_EQ(kindOf([&] { FileVersion version(c.name, 1000); }), c.kind);
    }
  }
  EXPECT_EQ(readFile("fits", 1000).size(), 1000u);
  EXPECT_EQ(FileVersion("fits", 1000).text().size(), 1000u);
  EXPECT_FALSE(FileVersion("missing", 1000).exists());
  // A log that is a FIFO (with or without a reader) is not written into.
  EXPECT_EQ(kindOf([] { appendFile("fifo", "record\r\n"); }), FailureKind::PermissionDenied);
  const int reader = ::open("fifo", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(kindOf([] { appendFile("fifo", "record\r\n"); }), FailureKind::PermissionDenied);
  char byte;
  EXPECT_EQ(::read(reader, &byte, 1), 0) << "nothing reached the FIFO";
  ::close(reader);
  ::close(listener);
  alarm(0);
}

// A file whose size says nothing of what it holds (a file of /proc says 0, one being appended
// to says what it was) is held to the cap by what is read, not by what fstat() said.
TEST_F(Hostile, TheCapHoldsWhateverTheSizeSaid) {
  struct stat st {};
  ASSERT_EQ(::stat("/proc/self/status", &st), 0);
  ASSERT_EQ(st.st_size, 0);
  EXPECT_EQ(kindOf([] { readFile("/proc/self/status", 16); }), FailureKind::PermissionDenied);
  EXPECT_EQ(kindOf([] { FileVersion version("/proc/self/status", 16); }),
            FailureKind::PermissionDenied);
  EXPECT_TRUE(readFile("/proc/self/status", 64 * 1024).starts_with("Name:"));
}

// A disk's failures under their own names: an I/O error reading a file is the file's, not the
// caller's line's (reading /proc/self/mem at address 0 gives a real EIO), and a full quota is
// a full disk.
TEST_F(Hostile, FailuresOfTheDiskHaveTheirOwnKinds) {
  EXPECT_EQ(kindOf([] { readFile("/proc/self/mem"); }), FailureKind::FileIo);
  EXPECT_EQ(failureKindFromErrno(EDQUOT), FailureKind::DiskFull);
  EXPECT_EQ(failureKindFromErrno(ENOSPC), FailureKind::DiskFull);
  EXPECT_EQ(failureKindFromErrno(EIO), FailureKind::DeviceIo) << "on the caller's line";
}

// A door directory others may write in, unless the sticky bit keeps each one's files their own.
TEST_F(Hostile, ADirectoryOthersMayWriteIsTold) {
  struct Case {
    mode_t mode;
    bool shared;
  };
  for (const Case& c : {Case{0755, false}, Case{0775, true}, Case{0757, true}, Case{0777, true},
                        Case{01777, false}, Case{0700, false}}) {
    SCOPED_TRACE(c.mode);
    ASSERT_EQ(chmod(".", c.mode), 0);
    EXPECT_EQ(othersMayWrite("."), c.shared);
  }
  ASSERT_EQ(chmod(".", 0700), 0);
  EXPECT_FALSE(othersMayWrite("missing"));
}

using Versions = ScratchDir;

// A save compares the file with what it read before renaming over it: a rename or an edit in
// place since then makes it read again.
TEST_F(Versions, AVersionIsCurrentUntilTheFileChanges) {
  const auto later = [](const char* name) {
    struct stat st {};
    ASSERT_EQ(stat(name, &st), 0);
    timespec times[2] = {st.st_atim, st.st_mtim};
    times[1].tv_nsec = (times[1].tv_nsec + 1) % 1000000000;
    ASSERT_EQ(utimensat(AT_FDCWD, name, times, 0), 0);
  };
  struct Case {
    const char* what;
    std::function<void()> change;
    bool current;
  };
  const Case cases[] = {
      {"untouched", [] {}, true},
      {"read again elsewhere", [] { FileVersion other("S"); }, true},
      {"replaced by the same bytes", [] { replaceFile("S", "same\r\n"); }, false},
      {"appended to", [] { appendFile("S", "x"); }, false},
      {"only its time changed, by a nanosecond", [&] { later("S"); }, false},
      {"deleted", [] { ::unlink("S"); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put("S", "same\r\n");
    const FileVersion version("S");
    EXPECT_TRUE(version.exists());
    EXPECT_EQ(version.text(), "same\r\n");
    c.change();
    bool ran = false;
    EXPECT_EQ(version.whileCurrent([&] { ran = true; }), c.current);
    EXPECT_EQ(ran, c.current);
  }
}

TEST_F(Versions, OneHolderAtATimeAndAMissingFileUntilItIsMade) {
  put("S", "\xEF\xBB\xBFtext\r\n\x1A");
  const FileVersion a("S");
  const FileVersion b("S");
  EXPECT_EQ(a.text(), "text\r\n");  // as readTextFile gives it
  bool inner = true;
  EXPECT_TRUE(a.whileCurrent([&] { inner = b.whileCurrent([] {}); }));
  EXPECT_FALSE(inner);
  EXPECT_TRUE(b.whileCurrent([] {}));  // free again afterwards

  const FileVersion missing("M");
  EXPECT_FALSE(missing.exists());
  EXPECT_EQ(missing.text(), "");
  EXPECT_TRUE(missing.whileCurrent([] {}));
  put("M", "");
  EXPECT_FALSE(missing.whileCurrent([] {}));
}

// Another node: its own descriptor on the lock file, locked.
class RawLock {
 public:
  explicit RawLock(const char* path) : fd_(::open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    EXPECT_EQ(flock(fd_, LOCK_EX), 0);
  }
  ~RawLock() { release(); }
  void release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// Whether anyone holds the lock file at the name (a try from a descriptor of its own).
bool lockedByAnyone(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool locked = flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  return locked;
}

std::chrono::steady_clock::time_point in(std::chrono::milliseconds ms) {
  return std::chrono::steady_clock::now() + ms;
}

// A board's clean-up deletes *.LCK. A lock on the deleted file excludes nobody, so a lock is
// only had on the file at the name: one that comes on a file deleted meanwhile is taken again
// on the new one.
TEST_F(Locks, ALockFileDeletedUnderItsHolderIsLockedAnew) {
  using namespace std::chrono_literals;
  {
    // Waiting on the old file when it is deleted and another node locks a new one.
    RawLock a("SKAMP.SCO.LCK");
    FileLock b("SKAMP.SCO", FileLock::Mode::Exclusive);
    ASSERT_FALSE(b.held());
    ASSERT_EQ(::unlink("SKAMP.SCO.LCK"), 0);
    RawLock c("SKAMP.SCO.LCK");
    a.release();  // b's wait on the deleted file ends; that lock would exclude nobody
    EXPECT_EQ(b.waitUntil(in(300ms)), FileLock::Wait::TimedOut);
    c.release();
    EXPECT_EQ(b.waitUntil(in(10s)), FileLock::Wait::Held);
    EXPECT_TRUE(lockedByAnyone("SKAMP.SCO.LCK"));
  }
  {
    // Opened, then deleted and made anew by another node before the lock is asked for.
    FileLock b("SKAMP.SCO", FileLock::Mode::Exclusive, FileLock::Ask::Later);
    ASSERT_EQ(::unlink("SKAMP.SCO.LCK"), 0);
    RawLock c("SKAMP.SCO.LCK");
    b.ask();
    EXPECT_FALSE(b.held());
    c.release();
    EXPECT_EQ(b.waitUntil(in(10s)), FileLock::Wait::Held);
    EXPECT_TRUE(lockedByAnyone("SKAMP.SCO.LCK"));
  }
  {
    // Deleted while nobody holds it: made anew.
    ASSERT_EQ(::unlink("SKAMP.SCO.LCK"), 0);
    FileLock b("SKAMP.SCO", FileLock::Mode::Exclusive);
    EXPECT_TRUE(b.held());
    EXPECT_TRUE(lockedByAnyone("SKAMP.SCO.LCK"));
  }
}

// A console test run as root leaves a lock file only root may write. The board's user still
// takes the lock, exclusive as well as shared, on the file opened to read; without a lock file
// and without the right to make one, the reason given is that right.
TEST_F(Locks, ALockFileThisUserMayOnlyReadStillLocks) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to play another user";
  ASSERT_EQ(chmod(".", 0777), 0);
  put("SKAMP.SCO", "table\r\n");
  put("SKAMP.SCO.LCK", "");
  ASSERT_EQ(chmod("SKAMP.SCO.LCK", 0644), 0);
  EXPECT_EQ(asNobody([] {
              FileLock lock("SKAMP.SCO", FileLock::Mode::Exclusive, std::chrono::seconds(5));
              // It excludes: another exclusive lock cannot be had meanwhile.
              if (::flock(::open("SKAMP.SCO.LCK", O_RDONLY), LOCK_EX | LOCK_NB) == 0) _exit(3);
            }),
            0);
  {
    RawLock held("SKAMP.SCO.LCK");
    EXPECT_EQ(asNobody([] {
                FileLock lock("SKAMP.SCO", FileLock::Mode::Exclusive,
                              std::chrono::milliseconds(50));
              }),
              kRefused)
        << "a lock held elsewhere is waited for, not taken";
  }
  ASSERT_EQ(chmod(".", 0755), 0);
  ASSERT_EQ(::unlink("SKAMP.SCO.LCK"), 0);
  EXPECT_EQ(asNobody([] { FileLock lock("SKAMP.SCO", FileLock::Mode::Exclusive); }), kRefused);
}

// The first word of /proc's record of what a thread is blocked in: the system call's number.
bool aThreadIsBlockedIn(long call) {
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream in(task.path() / "syscall");
    long number = -1;
    if (in >> number && number == call) return true;
  }
  return false;
}

// No polling: the wait sleeps in flock() until the holder lets go.
TEST_F(Locks, AConflictIsWaitedForInTheKernel) {
  using namespace std::chrono_literals;
  if (!fs::exists("/proc/self/task/" + std::to_string(gettid()) + "/syscall"))
    GTEST_SKIP() << "no /proc/<pid>/task/<tid>/syscall";
  RawLock a("SKAMP.SCO.LCK");
  FileLock b("SKAMP.SCO", FileLock::Mode::Exclusive);
  ASSERT_FALSE(b.held());
  bool blocked = false;
  // The helper thread needs a moment to get there; the bound only stops a broken run.
  for (const auto end = in(5s); !blocked && std::chrono::steady_clock::now() < end;)
    if (!(blocked = aThreadIsBlockedIn(SYS_flock))) std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(blocked);
  a.release();
  EXPECT_EQ(b.waitUntil(in(10s)), FileLock::Wait::Held);
}

TEST_F(Locks, AWaitEndsWhenAWatchedDescriptorIsReadable) {
  using namespace std::chrono_literals;
  RawLock a("SKAMP.SCO.LCK");
  FileLock b("SKAMP.SCO", FileLock::Mode::Exclusive);
  int wake[2];
  ASSERT_EQ(pipe(wake), 0);
  ASSERT_EQ(::write(wake[1], "x", 1), 1);
  EXPECT_EQ(b.waitUntil(in(10s), wake[0]), FileLock::Wait::Woken);
  EXPECT_FALSE(b.held());
  a.release();
  EXPECT_EQ(b.waitUntil(in(10s)), FileLock::Wait::Held);
  ::close(wake[0]);
  ::close(wake[1]);
}

// A caller that gives up leaves no lock behind: its helper lets the lock go as it comes.
TEST_F(Locks, AWaitGivenUpLetsTheLockGoWhenItComes) {
  using namespace std::chrono_literals;
  RawLock a("SKAMP.SCO.LCK");
  for (int i = 0; i < 3; ++i) {
    FileLock b("SKAMP.SCO", FileLock::Mode::Exclusive);
    EXPECT_EQ(b.waitUntil(in(20ms)), FileLock::Wait::TimedOut);
  }
  FileLock released("SKAMP.SCO", FileLock::Mode::Exclusive);
  released.release();
  EXPECT_EQ(released.waitUntil(in(10s)), FileLock::Wait::TimedOut);
  a.release();
  FileLock c("SKAMP.SCO", FileLock::Mode::Exclusive, std::chrono::seconds(10));
  EXPECT_TRUE(c.held());
}

}  // namespace
}  // namespace platform
