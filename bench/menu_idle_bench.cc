// What doors cost while their callers sit at the main menu: the built SKAMP started with a
// caller on a pseudo-terminal (or --doors N of them at once, each with its own line and door
// directory), walked to the menu and left alone; the figures are the processor time and the
// wake-ups over the idle seconds. Then the callers hang up.
#include <poll.h>
#include <time.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/door_process.h"
#include "bench/figures.h"

namespace {

struct Door {
  std::unique_ptr<bench::CallerLine> line;
  std::unique_ptr<bench::DoorDirectory> dir;
  std::unique_ptr<bench::DoorProcess> process;
  std::unique_ptr<bench::ScriptedCaller> caller;
  bool atMenu = false;
};

void sleepSeconds(int seconds) {
  timespec left{seconds, 0};
  while (nanosleep(&left, &left) != 0) {
  }
}

// Starts the doors and walks every caller to the menu at once; false if one never got there.
bool startAtMenu(std::vector<Door>& doors) {
  for (Door& d : doors) {
    d.line = std::make_unique<bench::CallerLine>();
    d.dir = std::make_unique<bench::DoorDirectory>(d.line->slavePath());
    d.process = std::make_unique<bench::DoorProcess>(d.dir->path());
    d.caller = std::make_unique<bench::ScriptedCaller>(*d.line);
  }
  const double end = bench::monotonicSeconds() + 60 + doors.size();
  std::size_t waiting = doors.size();
  while (waiting > 0) {
    if (bench::monotonicSeconds() > end) return false;
    std::vector<pollfd> fds;
    for (Door& d : doors) fds.push_back({d.line->master(), POLLIN, 0});
    poll(fds.data(), fds.size(), 100);
    for (Door& d : doors) {
      if (d.atMenu) continue;
      d.line->receive(0);
      if (d.caller->scan({bench::kMenuPrompt}) == 0) {
        d.atMenu = true;
        --waiting;
      }
    }
  }
  for (Door& d : doors)
    if (!bench::waitUntilAsleep(d.process->pid(), 10000)) return false;
  return true;
}

void hangUpAll(std::vector<Door>& doors) {
  for (Door& d : doors) d.line->hangUp();
  for (Door& d : doors)
    if (!d.process->waitExit(10000))
      std::fprintf(stderr, "menu_idle_bench: a door did not end after the hang-up\n");
}

}  // namespace

int main(int argc, char** argv) {
  const int doorCount = bench::intOption(argc, argv, "--doors", 1);
  const int runs = bench::intOption(argc, argv, "--runs", 5);
  const int seconds = bench::intOption(argc, argv, "--seconds", 10);
  bench::raiseDescriptorLimit();

  std::vector<double> cpuMs, wakeups;
  for (int run = 0; run < runs; ++run) {
    std::vector<Door> doors(static_cast<std::size_t>(doorCount));
    if (!startAtMenu(doors)) {
      std::fprintf(stderr, "menu_idle_bench: not every door reached the menu\n");
      hangUpAll(doors);
      return 1;
    }
    double cpu0 = 0;
    long switches0 = 0;
    for (Door& d : doors) {
      cpu0 += bench::cpuSeconds(d.process->pid());
      switches0 += bench::voluntarySwitches(d.process->pid());
    }
    sleepSeconds(seconds);
    double cpu1 = 0;
    long switches1 = 0;
    for (Door& d : doors) {
      cpu1 += bench::cpuSeconds(d.process->pid());
      switches1 += bench::voluntarySwitches(d.process->pid());
    }
    cpuMs.push_back((cpu1 - cpu0) * 1000);
    wakeups.push_back(static_cast<double>(switches1 - switches0) / seconds);
    hangUpAll(doors);
  }

  const std::string basis = bench::counted(runs, "run");
  const std::string span = std::to_string(seconds) + " s";
  if (doorCount == 1) {
    bench::printRow({"CPU time over " + span + " idle at the main menu", cpuMs, "ms", 3, basis});
    bench::printRow({"Wake-ups per second idle at the main menu (voluntary context switches)",
                     wakeups, "/s", 2, basis});
  } else {
    const std::string crowd = std::to_string(doorCount) + " doors";
    bench::printRow({"CPU time of " + crowd + " idle at the main menu for " + span + " (sum)",
                     cpuMs, "ms", 3, basis});
    bench::printRow({"Wake-ups per second of " + crowd + " idle at the main menu (sum)", wakeups,
                     "/s", 2, basis});
  }
  return 0;
}
