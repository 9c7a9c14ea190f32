// Installation from the outside: a plain install is a door directory that runs where it lies;
// the debian component puts the programs, the template door directory and the man pages in
// Debian's places; CPack packs that component as skamp-door; the man pages are clean roff.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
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

TEST(Install, TheDebianComponentUsesDebianPlaces) {
  TempDir root("skamp-install-");
  const fs::path usr = root.path() / "usr";
  const Outcome install =
      run(shellQuoted(SKAMP_CMAKE_COMMAND) + " --install " + shellQuoted(kBuild) +
          " --component debian --prefix " + shellQuoted(usr.string()));
  ASSERT_EQ(install.status, 0) << install.output;
  EXPECT_EQ(filesBelow(root.path()),
            (std::set<std::string>{
                "usr/games/SKAMP", "usr/games/setup", "usr/share/skamp-door/SKAMP.SCO",
                "usr/share/skamp-door/SKAMP.TXT", "usr/share/man/man6/SKAMP.6.gz",
                "usr/share/man/man6/setup.6.gz", "usr/share/doc/skamp-door/README.md"}));
  EXPECT_TRUE(isExecutableFile(usr / "games/SKAMP"));
  EXPECT_TRUE(isExecutableFile(usr / "games/setup"));
  EXPECT_EQ(readFile(usr / "share/skamp-door/SKAMP.SCO"),
            readFile(fs::path(kSource) / "dist/SKAMP.SCO"));
  EXPECT_EQ(readFile(usr / "share/skamp-door/SKAMP.TXT"),
            readFile(fs::path(kSource) / "dist/SKAMP.TXT"));
  for (const char* page : {"SKAMP.6", "setup.6"}) {
    EXPECT_EQ(gunzip(usr / "share/man/man6" / (std::string(page) + ".gz")),
              readFile(fs::path(kSource) / "man" / page))
        << page;
  }
}

TEST(Install, ManPagesAreCleanRoff) {
  ASSERT_FALSE(run("command -v groff").output.empty()) << "groff is not installed";
  for (const std::string page : {"SKAMP", "setup"}) {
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

TEST(Install, CpackBuildsTheDebianPackage) {
  TempDir out("skamp-install-");
  const Outcome pack = run("cd " + shellQuoted(kBuild) + " && " + shellQuoted(SKAMP_CPACK_COMMAND) +
                           " -G DEB -B " + shellQuoted(out.path().string()));
  ASSERT_EQ(pack.status, 0) << pack.output;
  std::vector<fs::path> debs;
  for (const auto& entry : fs::directory_iterator(out.path()))
    if (entry.path().extension() == ".deb") debs.push_back(entry.path());
  ASSERT_EQ(debs.size(), 1u) << pack.output;
  const fs::path deb = debs[0];

  EXPECT_EQ(field(deb, "Package"), "skamp-door");
  EXPECT_EQ(field(deb, "Version").rfind(SKAMP_PROJECT_VERSION "-", 0), 0u) << field(deb, "Version");
  EXPECT_EQ(field(deb, "Section"), "games");
  EXPECT_NE(field(deb, "Maintainer").find('<'), std::string::npos);
  EXPECT_NE(field(deb, "Depends").find("libncursesw6"), std::string::npos) << field(deb, "Depends");

  // The listing's paths, without directories.
  std::set<std::string> files;
  std::istringstream listing(run("dpkg-deb -c " + shellQuoted(deb.string())).output);
  for (std::string line; std::getline(listing, line);) {
    if (line.empty() || line[0] == 'd') continue;
    files.insert(line.substr(line.find("./")));
  }
  EXPECT_EQ(files, (std::set<std::string>{
                       "./usr/games/SKAMP", "./usr/games/setup", "./usr/share/skamp-door/SKAMP.SCO",
                       "./usr/share/skamp-door/SKAMP.TXT", "./usr/share/man/man6/SKAMP.6.gz",
                       "./usr/share/man/man6/setup.6.gz", "./usr/share/doc/skamp-door/README.md"}));
}

}  // namespace
