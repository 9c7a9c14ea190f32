// SKAMP's start-up side by side with the floor, in one run: a C program that prints a prompt and
// blocks in read() (floor_prompt, built with the benchmarks), and `SKAMP SKAMP.CFG --stdio`
// waiting at its first Enter prompt, each with a pseudo-terminal as standard input and output
// and no sysop terminal. For each: exec to the first byte, the peak resident set (VmHWM) and the
// private memory (USS: pages no other process maps) once it waits, and SKAMP's figures as
// ratios to the floor's, run by run. Then the private memory of a second SKAMP started while the
// first one waits: what each further node of a board costs, once the pages of the program
// itself are shared.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/door_process.h"
#include "bench/figures.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string kPrompt = "] to continue...";

struct Sample {
  double firstByteMs = 0;
  double hwmKiB = 0;
  double ussKiB = 0;
  double codeKiB = 0;      // of the program's own code, what is resident
  double codeSizeKiB = 0;  // and how much there is
};

// A field of a /proc file in kB, summed over every line that starts with one of the names.
double kiB(const std::string& path, const std::vector<std::string>& names) {
  std::istringstream in(test_support::readFile(path));
  double total = 0;
  for (std::string line; std::getline(in, line);)
    for (const std::string& name : names)
      if (line.rfind(name + ":", 0) == 0) total += std::stod(line.substr(name.size() + 1));
  return total;
}

// The resident and the whole size in kB of the program's own executable mapping, from smaps.
void ownCode(const std::string& smaps, const std::string& program, Sample& sample) {
  std::istringstream in(test_support::readFile(smaps));
  bool inCode = false;
  for (std::string line; std::getline(in, line);) {
    // A mapping's first line names it ("start-end perms offset device inode path"); the
    // lines after it, up to the next, are its fields ("Rss:   64 kB").
    const bool header = line.find(':') > line.find(' ');
    if (header)
      inCode = line.find(" r-xp ") != std::string::npos && line.size() >= program.size() &&
               line.compare(line.size() - program.size(), program.size(), program) == 0;
    else if (inCode && line.rfind("Size:", 0) == 0)
      sample.codeSizeKiB = std::stod(line.substr(5));
    else if (inCode && line.rfind("Rss:", 0) == 0)
      sample.codeKiB = std::stod(line.substr(4));
  }
}

// The program on a fresh pseudo-terminal in a fresh door directory, up to its prompt; then
// whileWaiting, if given, runs while it still waits there.
bool measure(const std::string& program, const std::vector<std::string>& argv, Sample& sample,
             const std::function<bool()>& whileWaiting = {}) {
  bench::CallerLine line;
  bench::DoorDirectory dir(line.slavePath());
  int clockPipe[2];
  if (pipe2(clockPipe, O_CLOEXEC) != 0) return false;
  const int clockEnd = clockPipe[1], slave = line.slave();
  test_support::ChildProcess child(dir.path().string(), program, argv, [clockEnd, slave] {
    const int null = open("/dev/null", O_WRONLY);
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    const double now = bench::monotonicSeconds();
    if (write(clockEnd, &now, sizeof now) != sizeof now) _exit(127);
  });
  close(clockPipe[1]);
  double execTime = 0;
  if (read(clockPipe[0], &execTime, sizeof execTime) != sizeof execTime)
    execTime = bench::monotonicSeconds();
  close(clockPipe[0]);
  if (!line.receive(20000)) return false;
  sample.firstByteMs = (bench::monotonicSeconds() - execTime) * 1000;
  const double end = bench::monotonicSeconds() + 20;
  while (line.received().find(kPrompt) == std::string::npos) {
    if (bench::monotonicSeconds() > end) return false;
    line.receive(100);
  }
  if (!bench::waitUntilAsleep(child.pid(), 5000)) return false;
  const std::string proc = "/proc/" + std::to_string(child.pid());
  sample.hwmKiB = kiB(proc + "/status", {"VmHWM"});
  sample.ussKiB = kiB(proc + "/smaps_rollup", {"Private_Clean", "Private_Dirty"});
  ownCode(proc + "/smaps", program, sample);
  return !whileWaiting || whileWaiting();
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = bench::intOption(argc, argv, "--runs", 7);
  const std::string floorProgram = SKAMP_BINARY_DIR "/bench/floor_prompt";
  std::vector<double> floorByte, floorHwm, floorUss, doorByte, doorHwm, doorUss;
  std::vector<double> byteRatio, hwmRatio, ussRatio, secondDoorUss, doorCode;
  double codeSize = 0;
  for (int run = 0; run < runs; ++run) {
    Sample base, door, second;
    const std::vector<std::string> skamp = {"SKAMP", "SKAMP.CFG", "--stdio"};
    if (!measure(floorProgram, {"floor_prompt"}, base) ||
        !measure(test_support::skampPath(), skamp, door,
                 [&] { return measure(test_support::skampPath(), skamp, second); })) {
      std::fprintf(stderr, "lean_start_bench: a program did not reach its prompt\n");
      return 1;
    }
    floorByte.push_back(base.firstByteMs);
    floorHwm.push_back(base.hwmKiB / 1024);
    floorUss.push_back(base.ussKiB);
    doorByte.push_back(door.firstByteMs);
    doorHwm.push_back(door.hwmKiB / 1024);
    doorUss.push_back(door.ussKiB);
    byteRatio.push_back(door.firstByteMs / base.firstByteMs);
    hwmRatio.push_back(door.hwmKiB / base.hwmKiB);
    ussRatio.push_back(door.ussKiB / base.ussKiB);
    secondDoorUss.push_back(second.ussKiB);
    doorCode.push_back(door.codeKiB);
    codeSize = door.codeSizeKiB;
  }
  const std::string basis = bench::counted(runs, "run") + ", side by side";
  using bench::printRow;
  printRow({"Floor (a C prompt blocked in read()): exec to first byte", floorByte, "ms", 2, basis});
  printRow({"SKAMP --stdio at its first prompt: exec to first byte", doorByte, "ms", 2, basis});
  printRow({"SKAMP / floor: exec to first byte", byteRatio, "×", 2, basis});
  printRow({"Floor: peak resident memory (VmHWM) at the prompt", floorHwm, "MiB", 2, basis});
  printRow({"SKAMP: peak resident memory (VmHWM) at the first prompt", doorHwm, "MiB", 2, basis});
  printRow({"SKAMP / floor: VmHWM", hwmRatio, "×", 2, basis});
  printRow({"Floor: private memory (USS) at the prompt", floorUss, "kB", 0, basis});
  printRow({"SKAMP: private memory (USS) at the first prompt", doorUss, "kB", 0, basis});
  printRow({"SKAMP / floor: USS", ussRatio, "×", 1, basis});
  printRow({"SKAMP: USS of a second door while the first waits", secondDoorUss, "kB", 0, basis});
  // What of SKAMP's code the kernel mapped by the first prompt: the code run until then is
  // kept together (door/link_order.ld); much more than one 64 kB window means the list is out
  // of date (scripts/link-order).
  char ofCode[64];
  std::snprintf(ofCode, sizeof ofCode, ", of %.0f kB of code", codeSize);
  printRow({"SKAMP: its own code resident at the first prompt", doorCode, "kB", 0, basis + ofCode});
  return 0;
}
