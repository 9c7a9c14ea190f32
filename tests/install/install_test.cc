// Installation from the outside: a plain install is a door directory that runs where it lies,
// and installing again keeps its live score table and edited instructions; the debian component
// puts the programs, the template door directory, the man pages, copyright and changelog in
// Debian's places; CPack packs that component as skamp-door, which lintian passes; the man pages
// are clean roff.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/door_directory.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const std::string kBuild = SKAMP_BINARY_DIR;
const std::string kSource = SKAMP_SOURCE_DIR;

using test_support::readFile;
using test_support::shellQuoted;
using test_support::TempDir;
using test_support::writeFile;
using Outcome = test_support::ShellOutcome;

// A command's standard output and standard error together.
Outcome run(const std::string& command) {
  return test_support::shell(command + " 2>&1");
}

bool isExecutableFile(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR) &&
         (st.st_mode & S_IXOTH);
}

// Every regular file below root, as paths relative to it.
std::set<std::string> filesBelow(const fs::path& root) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), root).string());
  return files;
}

std::string gunzip(const fs::path& path) {
  return run("gzip -dc " + shellQuoted(path.string())).output;
}

TEST(Install, APlainInstallIsADoorDirectory) {
  TempDir prefix("skamp-install-");
  const Outcome install =
      run(shellQuoted(SKAMP_CMAKE_COMMAND) + " --install " + shellQuoted(kBuild) + " --prefix " +
          shellQuoted(prefix.path().string()));
  ASSERT_EQ(install.status, 0) << install.output;
  EXPECT_EQ(filesBelow(prefix.path()),
            (std::set<std::string>{"SKAMP", "setup", "SKAMP.SCO", "SKAMP.TXT"}));
  EXPECT_TRUE(isExecutableFile(prefix.path() / "SKAMP"));
  EXPECT_TRUE(isExecutableFile(prefix.path() / "setup"));
  EXPECT_EQ(readFile(prefix.path() / "SKAMP.SCO"), readFile(fs::path(kSource) / "dist/SKAMP.SCO"));
  EXPECT_EQ(readFile(prefix.path() / "SKAMP.TXT"), readFile(fs::path(kSource) / "dist/SKAMP.TXT"));
}

std::string installCommand(const std::string& prefix) {
  return shellQuoted(SKAMP_CMAKE_COMMAND) + " --install " + shellQuoted(kBuild) + " --prefix " +
         shellQuoted(prefix);
}

// A board's door directory lives on between installs: the score table is live data and the
// sysop edits the instructions, so an install adds a shipped file only where none is (in any
// case of its name, as the door looks it up) and replaces only the programs.
TEST(Install, InstallingAgainKeepsTheScoreTableAndTheInstructions) {
  const std::string shippedScores = readFile(fs::path(kSource) / "dist/SKAMP.SCO");
  const std::string shippedText = readFile(fs::path(kSource) / "dist/SKAMP.TXT");
  const std::string liveScores = "\"\",0\r\n\"ANN LEE\",51000,12-11-2026\r\n";
  const std::string editedText = "Our board's own rules.\r\n";
  const std::string staleProgram = "#!/bin/sh\nexit 3\n";
  enum class Prefix { kAbsolute, kRelative, kStaged };
  struct Case {
    const char* what;
    Prefix prefix;
    std::map<std::string, std::string> before;  // the door directory's files before installing
    std::map<std::string, std::string> after;   // its data files after, byte for byte
  };
  const Case cases[] = {
      {"a fresh directory gets the shipped files", Prefix::kAbsolute, {},
       {{"SKAMP.SCO", shippedScores}, {"SKAMP.TXT", shippedText}}},
      {"a live directory keeps both",
       Prefix::kAbsolute,
       {{"SKAMP", staleProgram},
        {"setup", staleProgram},
        {"SKAMP.SCO", liveScores},
        {"SKAMP.TXT", editedText}},
       {{"SKAMP.SCO", liveScores}, {"SKAMP.TXT", editedText}}},
      {"only the missing one is added", Prefix::kAbsolute, {{"SKAMP.SCO", liveScores}},
       {{"SKAMP.SCO", liveScores}, {"SKAMP.TXT", shippedText}}},
      {"names in another case count", Prefix::kAbsolute,
       {{"skamp.sco", liveScores}, {"Skamp.Txt", editedText}},
       {{"skamp.sco", liveScores}, {"Skamp.Txt", editedText}}},
      {"a relative prefix, as scripts/play gives", Prefix::kRelative,
       {{"SKAMP.SCO", liveScores}, {"SKAMP.TXT", editedText}},
       {{"SKAMP.SCO", liveScores}, {"SKAMP.TXT", editedText}}},
      {"a staged install (DESTDIR)", Prefix::kStaged,
       {{"SKAMP", staleProgram}, {"SKAMP.SCO", liveScores}, {"SKAMP.TXT", editedText}},
       {{"SKAMP.SCO", liveScores}, {"SKAMP.TXT", editedText}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir top("skamp-install-");
    const fs::path door = top.path() / "door";
    fs::create_directory(door);
    for (const auto& [name, bytes] : c.before) writeFile(door / name, bytes);
    std::string command;
    switch (c.prefix) {
      case Prefix::kAbsolute:
        command = installCommand(door.string());
        break;
      case Prefix::kRelative:
        command = "cd " + shellQuoted(top.path().string()) + " && " + installCommand("door");
        break;
      case Prefix::kStaged:
        command = "DESTDIR=" + shellQuoted(top.path().string()) + " " + installCommand("/door");
        break;
    }
    // Twice: the second install finds the first one's files as well as the board's.
    for (int round = 1; round <= 2; ++round) {
      const Outcome install = run(command);
      ASSERT_EQ(install.status, 0) << install.output;
      std::set<std::string> expected = {"SKAMP", "setup"};
      for (const auto& [name, bytes] : c.after) {
        expected.insert(name);
        EXPECT_EQ(readFile(door / name), bytes) << name << ", install " << round;
      }
      EXPECT_EQ(filesBelow(door), expected) << "install " << round;
      EXPECT_EQ(readFile(door / "SKAMP"), readFile(test_support::skampPath()));
      EXPECT_EQ(readFile(door / "setup"), readFile(fs::path(kBuild) / "setup/setup"));
      EXPECT_TRUE(isExecutableFile(door / "SKAMP"));
      EXPECT_TRUE(isExecutableFile(door / "setup"));
    }
  }
}

// The installed door runs a LOCAL visit in its own directory: Enter through the opening
// screens and the new player's notice, then quit from the menu.
TEST(Install, TheInstalledDoorRunsWhereItLies) {
  TempDir prefix("skamp-install-");
  ASSERT_EQ(run(shellQuoted(SKAMP_CMAKE_COMMAND) + " --install " + shellQuoted(kBuild) +
                " --prefix " + shellQuoted(prefix.path().string()))
                .status,
            0);
  const int keys = test_support::keysPipe(test_support::kLocalVisitKeys);
  ASSERT_GE(keys, 0);
  test_support::ChildProcess door(prefix.path(), "./SKAMP", {"SKAMP", "LOCAL"},
                                  [keys] { test_support::quietStdio(keys); });
  close(keys);
  // Generous: only a hung door would take this long.
  ASSERT_TRUE(door.waitForExit(60000));
  EXPECT_TRUE(WIFEXITED(door.status()) && WEXITSTATUS(door.status()) == 0);
  EXPECT_FALSE(fs::exists(prefix.path() / "DPERR.LOG"));
}

// What the package holds, below its root; the README's table lists it.
const std::set<std::string> kPackageFiles = {
    "usr/games/SKAMP",
    "usr/games/skamp-setup",
    "usr/share/skamp-door/SKAMP.SCO",
    "usr/share/skamp-door/SKAMP.TXT",
    "usr/share/man/man6/SKAMP.6.gz",
    "usr/share/man/man6/skamp-setup.6.gz",
    "usr/share/doc/skamp-door/README.md",
    "usr/share/doc/skamp-door/copyright",
    "usr/share/doc/skamp-door/changelog.Debian.gz",
};

// The package's own file beside the source it comes from (gzipped ones unpacked).
struct PackagedFile {
  const char* path;
  const char* source;
  bool gzipped;
};
const PackagedFile kPackagedFiles[] = {
    {"usr/share/skamp-door/SKAMP.SCO", "dist/SKAMP.SCO", false},
    {"usr/share/skamp-door/SKAMP.TXT", "dist/SKAMP.TXT", false},
    {"usr/share/man/man6/SKAMP.6.gz", "man/SKAMP.6", true},
    {"usr/share/man/man6/skamp-setup.6.gz", "man/skamp-setup.6", true},
    {"usr/share/doc/skamp-door/README.md", "README.md", false},
    {"usr/share/doc/skamp-door/copyright", "packaging/copyright", false},
    {"usr/share/doc/skamp-door/changelog.Debian.gz", "packaging/changelog", true},
};

TEST(Install, TheDebianComponentUsesDebianPlaces) {
  TempDir root("skamp-install-");
  const fs::path usr = root.path() / "usr";
  const Outcome install =
      run(shellQuoted(SKAMP_CMAKE_COMMAND) + " --install " + shellQuoted(kBuild) +
          " --component debian --prefix " + shellQuoted(usr.string()));
  ASSERT_EQ(install.status, 0) << install.output;
  EXPECT_EQ(filesBelow(root.path()), kPackageFiles);
  EXPECT_TRUE(isExecutableFile(usr / "games/SKAMP"));
  EXPECT_TRUE(isExecutableFile(usr / "games/skamp-setup"));
  // The set-up program under the package's name is the one the build made.
  EXPECT_EQ(readFile(usr / "games/skamp-setup"), readFile(fs::path(kBuild) / "setup/setup"));
  for (const PackagedFile& file : kPackagedFiles) {
    const fs::path installed = root.path() / file.path;
    EXPECT_EQ(file.gzipped ? gunzip(installed) : readFile(installed),
              readFile(fs::path(kSource) / file.source))
        << file.path;
  }
}

TEST(Install, ManPagesAreCleanRoff) {
  ASSERT_FALSE(run("command -v groff").output.empty()) << "groff is not installed";
  for (const std::string page : {"SKAMP", "skamp-setup"}) {
    const fs::path source = fs::path(kSource) / "man" / (page + ".6");
    const Outcome lint = run("groff -man -Tutf8 -ww -z " + shellQuoted(source.string()));
    EXPECT_EQ(lint.status, 0) << page;
    EXPECT_EQ(lint.output, "") << page;
    // The page is filed under the program's own name, in section 6.
    const Outcome shown = run("groff -man -Tascii -P-cbou " + shellQuoted(source.string()));
    EXPECT_TRUE(std::regex_search(shown.output, std::regex("\nNAME\n +" + page + " +- ")))
        << shown.output;
  }
}

// Field of a package's control file.
std::string field(const fs::path& deb, const std::string& name) {
  std::string value = run("dpkg-deb -f " + shellQuoted(deb.string()) + " " + name).output;
  while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.pop_back();
  return value;
}

// The package CPack builds from this build tree, made once for the tests below.
class InstallPackage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    out_ = std::make_unique<TempDir>("skamp-install-");
    const Outcome pack = run("cd " + shellQuoted(kBuild) + " && " +
                             shellQuoted(SKAMP_CPACK_COMMAND) + " -G DEB -B " +
                             shellQuoted(out_->path().string()));
    packLog_ = pack.output;
    std::vector<fs::path> debs;
    for (const auto& entry : fs::directory_iterator(out_->path()))
      if (entry.path().extension() == ".deb") debs.push_back(entry.path());
    if (pack.status == 0 && debs.size() == 1) deb_ = debs[0];
  }
  static void TearDownTestSuite() { out_.reset(); }
  void SetUp() override { ASSERT_FALSE(deb_.empty()) << "cpack made no single .deb\n" << packLog_; }

  // One file of the package, unpacked first when gzipped.
  static std::string member(const std::string& path, bool gzipped) {
    return run("dpkg-deb --fsys-tarfile " + shellQuoted(deb_.string()) + " | tar -xOf - " +
               shellQuoted("./" + path) + (gzipped ? " | gzip -dc" : ""))
        .output;
  }

  static std::unique_ptr<TempDir> out_;
  static std::string packLog_;
  static fs::path deb_;
};
std::unique_ptr<TempDir> InstallPackage::out_;
std::string InstallPackage::packLog_;
fs::path InstallPackage::deb_;

TEST_F(InstallPackage, ControlFields) {
  EXPECT_EQ(field(deb_, "Package"), "skamp-door");
  EXPECT_EQ(field(deb_, "Version").rfind(SKAMP_PROJECT_VERSION "-", 0), 0u)
      << field(deb_, "Version");
  EXPECT_EQ(field(deb_, "Section"), "games");
  EXPECT_TRUE(std::regex_match(field(deb_, "Maintainer"), std::regex(".+ <[^@ ]+@[^@ ]+[.][a-z]+>")))
      << field(deb_, "Maintainer");
  EXPECT_NE(field(deb_, "Depends").find("libncursesw6"), std::string::npos)
      << field(deb_, "Depends");
}

// Every entry is root's, programs and directories 0755, the rest 0644, whatever the build's
// umask or owner was; the files are those of the debian component.
TEST_F(InstallPackage, HoldsTheDebianLayoutOwnedByRoot) {
  std::set<std::string> files;
  std::istringstream listing(run("dpkg-deb -c " + shellQuoted(deb_.string())).output);
  for (std::string line; std::getline(listing, line);) {
    if (line.empty()) continue;
    std::istringstream fields(line);
    std::string mode, owner;
    fields >> mode >> owner;
    const std::string path = line.substr(line.find("./") + 2);
    EXPECT_EQ(owner, "root/root") << line;
    if (mode[0] == 'd') {
      EXPECT_EQ(mode, "drwxr-xr-x") << line;
      continue;
    }
    files.insert(path);
    EXPECT_EQ(mode, path.rfind("usr/games/", 0) == 0 ? "-rwxr-xr-x" : "-rw-r--r--") << line;
  }
  EXPECT_EQ(files, kPackageFiles);
  for (const PackagedFile& file : kPackagedFiles)
    EXPECT_EQ(member(file.path, file.gzipped), readFile(fs::path(kSource) / file.source))
        << file.path;
}

// The changelog's latest entry is this package's version, so dpkg and lintian agree on it.
TEST_F(InstallPackage, ChangelogNamesThePackageVersion) {
  const std::string changelog = member("usr/share/doc/skamp-door/changelog.Debian.gz", true);
  EXPECT_EQ(changelog.substr(0, changelog.find('\n')),
            "skamp-door (" + field(deb_, "Version") + ") unstable; urgency=medium");
}

TEST_F(InstallPackage, LintianFindsNoErrors) {
  if (run("command -v lintian").output.empty())
    GTEST_SKIP() << "lintian is not installed (scripts/install-deps installs it)";
  const Outcome lint = run("lintian --tag-display-limit 0 " + shellQuoted(deb_.string()));
  std::string errors;
  std::istringstream lines(lint.output);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("E: ", 0) == 0) errors += line + "\n";
  EXPECT_EQ(errors, "") << lint.output;
  EXPECT_EQ(lint.status, 0) << lint.output;
}

}  // namespace
