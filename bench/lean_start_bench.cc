// SKAMP's start-up side by side with the floor, in one run: a C program that prints a prompt and
// blocks in read() (floor_prompt, built with the benchmarks), and `SKAMP SKAMP.CFG --stdio`
// waiting at its first Enter prompt, each with a pseudo-terminal as standard input and output
// and no sysop terminal. For each: exec to the first byte, the peak resident set (VmHWM) and the
// private memory (USS: pages no other process maps) once it waits, and SKAMP's figures as
// ratios to the floor's, run by run. Then the private memory of a second SKAMP started while the
// first one waits: what each further node of a board costs, once the pages of the program
// itself are shared. Last, a board's nodes: --doors N (20) doors started at once, each on a
// caller's line named in DOOR.SYS, all waiting at their first prompt, and each one's USS and
// proportional share (PSS: its private pages plus its share of every page it maps with others);
// with how much of the program file the page cache then holds, mapped or not (what the node
// keeps of the program once for all its doors), and the size of the file.
#include <elf.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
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

// How far into the program file its loadable segments reach, in kB: what of the file a door
// can map, whatever debugging information follows it. 0 if the file is not a 64-bit ELF.
double loadedFileKiB(const std::string& program) {
  std::ifstream in(program, std::ios::binary);
  Elf64_Ehdr header{};
  if (!in.read(reinterpret_cast<char*>(&header), sizeof header) ||
      header.e_ident[EI_CLASS] != ELFCLASS64)
    return 0;
  Elf64_Off reach = 0;
  for (int i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr segment{};
    in.seekg(static_cast<std::streamoff>(header.e_phoff + i * sizeof segment));
    if (!in.read(reinterpret_cast<char*>(&segment), sizeof segment)) return 0;
    if (segment.p_type == PT_LOAD) reach = std::max(reach, segment.p_offset + segment.p_filesz);
  }
  return static_cast<double>(reach) / 1024;
}

// Drops the program file's pages from the page cache, so what the doors started next bring back
// in is theirs. Only pages no process maps go.
void evictFromCache(const std::string& program) {
  const int fd = open(program.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  fdatasync(fd);
  posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  close(fd);
}

// How much of the first `reachKiB` of the file is in the page cache, in kB.
double cachedKiB(const std::string& program, double reachKiB) {
  const int fd = open(program.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  const long page = sysconf(_SC_PAGESIZE);
  const auto length = static_cast<std::size_t>(reachKiB * 1024);
  void* map = mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, 0);
  close(fd);
  if (map == MAP_FAILED) return 0;
  std::vector<unsigned char> resident((length + page - 1) / page);
  double total = 0;
  if (mincore(map, length, resident.data()) == 0)
    for (unsigned char r : resident) total += (r & 1) ? static_cast<double>(page) / 1024 : 0;
  munmap(map, length);
  return total;
}

struct WaitingDoor {
  std::unique_ptr<bench::CallerLine> line;
  std::unique_ptr<bench::DoorDirectory> dir;
  std::unique_ptr<bench::DoorProcess> process;
  bool atPrompt = false;
};

// Starts the doors at once and waits until every one sits at its first prompt, asleep; false
// if one never got there.
bool startWaiting(std::vector<WaitingDoor>& doors) {
  for (WaitingDoor& d : doors) {
    d.line = std::make_unique<bench::CallerLine>();
    d.dir = std::make_unique<bench::DoorDirectory>(d.line->slavePath());
    d.process = std::make_unique<bench::DoorProcess>(d.dir->path());
  }
  const double end = bench::monotonicSeconds() + 60 + static_cast<double>(doors.size());
  std::size_t starting = doors.size();
  while (starting > 0) {
    if (bench::monotonicSeconds() > end) return false;
    std::vector<pollfd> fds;
    for (WaitingDoor& d : doors) fds.push_back({d.line->master(), POLLIN, 0});
    poll(fds.data(), fds.size(), 100);
    for (WaitingDoor& d : doors) {
      if (d.atPrompt) continue;
      d.line->receive(0);
      if (d.line->received().find(kPrompt) != std::string::npos) {
        d.atPrompt = true;
        --starting;
      }
    }
  }
  for (WaitingDoor& d : doors)
    if (!bench::waitUntilAsleep(d.process->pid(), 10000)) return false;
  return true;
}

struct CrowdFigures {
  std::vector<double> uss, pss, code;  // per door
  std::vector<double> cachedProgram;   // per run
};

// Every door's USS, PSS and own code resident in kB, read while all of them wait, and how much
// of the program file the page cache then holds (it was dropped before they started); then the
// callers hang up.
bool measureCrowd(int count, CrowdFigures& figures) {
  const std::string& program = test_support::skampPath();
  evictFromCache(program);
  std::vector<WaitingDoor> doors(static_cast<std::size_t>(count));
  const bool waiting = startWaiting(doors);
  if (waiting) {
    for (WaitingDoor& d : doors) {
      const std::string proc = "/proc/" + std::to_string(d.process->pid());
      figures.uss.push_back(kiB(proc + "/smaps_rollup", {"Private_Clean", "Private_Dirty"}));
      figures.pss.push_back(kiB(proc + "/smaps_rollup", {"Pss"}));
      Sample sample;
      ownCode(proc + "/smaps", program, sample);
      figures.code.push_back(sample.codeKiB);
    }
    figures.cachedProgram.push_back(cachedKiB(program, loadedFileKiB(program)));
  }
  for (WaitingDoor& d : doors) d.line->hangUp();
  for (WaitingDoor& d : doors)
    if (!d.process->waitExit(10000)) d.process->kill();
  return waiting;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = bench::intOption(argc, argv, "--runs", 7);
  const int crowd = bench::intOption(argc, argv, "--doors", 20);
  bench::raiseDescriptorLimit();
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
  // What of SKAMP's code the kernel mapped by the first prompt: it maps code in 64 kB windows
  // around each page run.
  char ofCode[64];
  std::snprintf(ofCode, sizeof ofCode, ", of %.0f kB of code", codeSize);
  printRow({"SKAMP: its own code resident at the first prompt", doorCode, "kB", 0, basis + ofCode});

  CrowdFigures crowdFigures;
  const int crowdRuns = (runs + 1) / 2;
  for (int run = 0; run < crowdRuns; ++run)
    if (!measureCrowd(crowd, crowdFigures)) {
      std::fprintf(stderr, "lean_start_bench: not every door reached its first prompt\n");
      return 1;
    }
  const std::string atPrompt = "SKAMP, " + std::to_string(crowd) + " doors at the first prompt: ";
  const std::string crowdBasis = bench::counted(crowdRuns, "run") + " of " +
                                 bench::counted(crowd, "door") + " started at once";
  printRow({atPrompt + "private memory (USS) per door", crowdFigures.uss, "kB", 0, crowdBasis});
  printRow({atPrompt + "PSS per door", crowdFigures.pss, "kB", 0, crowdBasis});
  printRow({atPrompt + "its own code resident per door", crowdFigures.code, "kB", 0, crowdBasis});
  printRow({atPrompt + "the program file in the page cache", crowdFigures.cachedProgram, "kB", 0,
            bench::counted(crowdRuns, "run") + ", dropped from the cache before each"});
  const std::string& program = test_support::skampPath();
  const std::string fileBasis = "of " + std::to_string(std::filesystem::file_size(program) / 1024) +
                                " kB with debugging information";
  printRow({"SKAMP: the part of the program file it maps (loadable segments)",
            {loadedFileKiB(program)},
            "kB",
            0,
            fileBasis,
            bench::Spread::None});
  return 0;
}
