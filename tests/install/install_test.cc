// Installation from the outside: a plain install is a door directory that runs where it lies;
// the debian component puts the programs, the template door directory and the man pages in
// Debian's places; CPack packs that component as skamp-door; the man pages are clean roff.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kBuild = SKAMP_BINARY_DIR;
const std::string kSource = SKAMP_SOURCE_DIR;

class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/skamp-install-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("no temporary directory");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

struct Outcome {
  int status = -1;
  std::string output;  // standard output and standard error
};

Outcome run(const std::string& command) {
  Outcome result;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return result;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) result.output.append(buffer, n);
  const int status = pclose(p);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string bytesOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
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
  return run("gzip -dc " + quote(path.string())).output;
}

TEST(Install, APlainInstallIsADoorDirectory) {
  TempDir prefix;
  const Outcome install = run(quote(SKAMP_CMAKE_COMMAND) + " --install " + quote(kBuild) +
                              " --prefix " + quote(prefix.path().string()));
  ASSERT_EQ(install.status, 0) << install.output;
  EXPECT_EQ(filesBelow(prefix.path()),
            (std::set<std::string>{"SKAMP", "setup", "SKAMP.SCO", "SKAMP.TXT"}));
  EXPECT_TRUE(isExecutableFile(prefix.path() / "SKAMP"));
  EXPECT_TRUE(isExecutableFile(prefix.path() / "setup"));
  EXPECT_EQ(bytesOf(prefix.path() / "SKAMP.SCO"), bytesOf(fs::path(kSource) / "dist/SKAMP.SCO"));
  EXPECT_EQ(bytesOf(prefix.path() / "SKAMP.TXT"), bytesOf(fs::path(kSource) / "dist/SKAMP.TXT"));
}

// The installed door runs a LOCAL visit in its own directory: Enter through the opening
// screens and the new player's notice, then quit from the menu.
TEST(Install, TheInstalledDoorRunsWhereItLies) {
  TempDir prefix;
  ASSERT_EQ(run(quote(SKAMP_CMAKE_COMMAND) + " --install " + quote(kBuild) + " --prefix " +
                quote(prefix.path().string()))
                .status,
            0);
  int keys[2];
  ASSERT_EQ(pipe(keys), 0);
  const std::string script = "\r\r\r4\ry\r";
  ASSERT_EQ(write(keys[1], script.data(), script.size()), static_cast<ssize_t>(script.size()));
  close(keys[1]);
  const pid_t pid = fork();
  if (pid == 0) {
    const int devNull = open("/dev/null", O_RDWR);
    dup2(keys[0], 0);
    dup2(devNull, 1);
    dup2(devNull, 2);
    if (chdir(prefix.path().c_str()) != 0) _exit(127);
    execl("./SKAMP", "SKAMP", "LOCAL", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(keys[0]);
  int status = 0;
  bool exited = false;
  // Generous: only a hung door would take this long.
  for (int i = 0; i < 1200 && !exited; ++i) {
    exited = waitpid(pid, &status, WNOHANG) == pid;
    if (!exited) poll(nullptr, 0, 50);
  }
  if (!exited) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  ASSERT_TRUE(exited);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(fs::exists(prefix.path() / "DPERR.LOG"));
}

TEST(Install, TheDebianComponentUsesDebianPlaces) {
  TempDir root;
  const fs::path usr = root.path() / "usr";
  const Outcome install = run(quote(SKAMP_CMAKE_COMMAND) + " --install " + quote(kBuild) +
                              " --component debian --prefix " + quote(usr.string()));
  ASSERT_EQ(install.status, 0) << install.output;
  EXPECT_EQ(filesBelow(root.path()),
            (std::set<std::string>{
                "usr/games/SKAMP", "usr/games/setup", "usr/share/skamp-door/SKAMP.SCO",
                "usr/share/skamp-door/SKAMP.TXT", "usr/share/man/man6/SKAMP.6.gz",
                "usr/share/man/man6/setup.6.gz", "usr/share/doc/skamp-door/README.md"}));
  EXPECT_TRUE(isExecutableFile(usr / "games/SKAMP"));
  EXPECT_TRUE(isExecutableFile(usr / "games/setup"));
  EXPECT_EQ(bytesOf(usr / "share/skamp-door/SKAMP.SCO"),
            bytesOf(fs::path(kSource) / "dist/SKAMP.SCO"));
  EXPECT_EQ(bytesOf(usr / "share/skamp-door/SKAMP.TXT"),
            bytesOf(fs::path(kSource) / "dist/SKAMP.TXT"));
  for (const char* page : {"SKAMP.6", "setup.6"}) {
    EXPECT_EQ(gunzip(usr / "share/man/man6" / (std::string(page) + ".gz")),
              bytesOf(fs::path(kSource) / "man" / page))
        << page;
  }
}

TEST(Install, ManPagesAreCleanRoff) {
  ASSERT_FALSE(run("command -v groff").output.empty()) << "groff is not installed";
  for (const std::string page : {"SKAMP", "setup"}) {
    const fs::path source = fs::path(kSource) / "man" / (page + ".6");
    const Outcome lint = run("groff -man -Tutf8 -ww -z " + quote(source.string()));
    EXPECT_EQ(lint.status, 0) << page;
    EXPECT_EQ(lint.output, "") << page;
    // The page is filed under the program's own name, in section 6.
    const Outcome shown = run("groff -man -Tascii -P-cbou " + quote(source.string()));
    EXPECT_TRUE(std::regex_search(shown.output, std::regex("\nNAME\n +" + page + " +- ")))
        << shown.output;
  }
}

// Field of a package's control file.
std::string field(const fs::path& deb, const std::string& name) {
  std::string value = run("dpkg-deb -f " + quote(deb.string()) + " " + name).output;
  while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.pop_back();
  return value;
}

TEST(Install, CpackBuildsTheDebianPackage) {
  TempDir out;
  const Outcome pack = run("cd " + quote(kBuild) + " && " + quote(SKAMP_CPACK_COMMAND) +
                           " -G DEB -B " + quote(out.path().string()));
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
  std::istringstream listing(run("dpkg-deb -c " + quote(deb.string())).output);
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
