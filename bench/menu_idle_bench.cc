// What the door costs while a caller sits at the main menu: the built SKAMP is started with a
// caller on a pseudo-terminal, walked to the menu, and left alone for ten seconds; the figure is
// the processor time (user + system, from /proc/<pid>/stat) it used meanwhile. Then the caller
// hangs up.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kIdleSeconds = 10;

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string crlf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// utime + stime of a process, in seconds.
double cpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Fields after the command name, which is in parentheses and may hold blanks: state is
  // field 3, utime field 14 and stime field 15.
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::vector<std::string> f;
  for (std::string field; fields >> field;) f.push_back(field);
  if (f.size() < 13) return -1;
  return (std::stod(f[11]) + std::stod(f[12])) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Reads what the door sends until text has arrived (answering Enter prompts on the way) or the
// time is up.
bool readUntil(int master, std::string& received, const std::string& text, int seconds) {
  int enters = 0;
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  while (Clock::now() < end) {
    if (received.find(text) != std::string::npos) return true;
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0 || !(p.revents & POLLIN)) continue;
    char buffer[4096];
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) return false;
    received.append(buffer, static_cast<std::size_t>(n));
    int prompts = 0;
    for (auto at = received.find("] to continue..."); at != std::string::npos;
         at = received.find("] to continue...", at + 1))
      ++prompts;
    for (; enters < prompts; ++enters)
      if (write(master, "\r", 1) != 1) return false;
  }
  return false;
}

}  // namespace

int main() {
  const std::string skamp = SKAMP_BINARY_DIR "/door/SKAMP";
  if (!fs::exists(skamp)) {
    std::fprintf(stderr, "menu_idle_bench: %s is not built\n", skamp.c_str());
    return 1;
  }
  char pattern[] = "/tmp/skamp-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const fs::path dir = pattern;

  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return 1;
  const std::string slave = ptsname(master);
  const int holdSlave = open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);

  writeFile(dir / "SKAMP.CFG",
            crlf({"2", "The Quarry", "Ann", "Lee", "DOOR.SYS", "NO", "", "", ""}));
  std::vector<std::string> door(21);
  door[0] = slave + ":";
  door[1] = "2400";
  door[2] = "8";
  door[9] = "Bench Caller";
  door[18] = "60";
  door[19] = "GR";
  writeFile(dir / "DOOR.SYS", crlf(door));
  writeFile(dir / "SKAMP.SCO", "\"\",0\r\n");
  writeFile(dir / "SKAMP.TXT", "Instructions.\r\n");

  const pid_t pid = fork();
  if (pid == 0) {
    const int devNull = open("/dev/null", O_RDWR);
    dup2(devNull, 0);
    dup2(devNull, 1);
    dup2(devNull, 2);
    if (chdir(dir.c_str()) != 0) _exit(127);
    execl(skamp.c_str(), "SKAMP", "SKAMP.CFG", static_cast<char*>(nullptr));
    _exit(127);
  }

  std::string received;
  int result = 0;
  if (!readUntil(master, received, "Enter your selection ==> ", 20)) {
    std::fprintf(stderr, "menu_idle_bench: the menu never came\n");
    result = 1;
  } else {
    const double before = cpuSeconds(pid);
    poll(nullptr, 0, kIdleSeconds * 1000);
    const double after = cpuSeconds(pid);
    std::printf("SKAMP idle at the main menu for %d s: %.3f s of processor time\n", kIdleSeconds,
                after - before);
  }

  // The caller hangs up: the door sees carrier drop and ends by itself.
  close(master);
  if (holdSlave >= 0) close(holdSlave);
  int status = 0;
  const auto end = Clock::now() + std::chrono::seconds(10);
  while (waitpid(pid, &status, WNOHANG) != pid) {
    if (Clock::now() > end) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      std::fprintf(stderr, "menu_idle_bench: SKAMP did not end after the hang-up\n");
      result = 1;
      break;
    }
    poll(nullptr, 0, 50);
  }
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return result;
}
