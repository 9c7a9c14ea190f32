// DOS names resolved in a scratch directory, the line reader, atomic replacement and the lock
// files, each against the real file system.
#include "platform/files.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/failure.h"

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
      {"a\rb\r\n", {"a", "b"}},         // a lone CR ends a line, as a DOS reader takes it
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
      {"a\x1A" "b\r\n", {"a\x1A" "b"}},  // inside the text it is a character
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
  EXPECT_EQ(asNobody([] {
              replaceFile("shut/BULL.SCR", "new\r\n", DirectoryRefuses::WriteInPlace);
            }),
            0);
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
    FileLock w("SKAMP.SCO", FileLock::Mode::Exclusive, brief);
    EXPECT_EQ(kindOf([&] { FileLock r("SKAMP.SCO", FileLock::Mode::Shared, brief); }),
              FailureKind::PermissionDenied);
    EXPECT_EQ(kindOf([&] { FileLock w2("SKAMP.SCO", FileLock::Mode::Exclusive, brief); }),
              FailureKind::PermissionDenied);
    // Another file's lock is no conflict.
    FileLock other("SKAMP.TXT", FileLock::Mode::Exclusive, brief);
  }
  // Released on destruction.
  FileLock again("SKAMP.SCO", FileLock::Mode::Exclusive, brief);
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

}  // namespace
}  // namespace platform
