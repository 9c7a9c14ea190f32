// How fast a caller sees the door: the built SKAMP started with a caller on a pseudo-terminal,
// timed from its exec to the first byte on the caller's line, and the processor time it spent
// up to the first Enter prompt, where it first waits for the caller.
#include <cstdio>

#include "bench/door_process.h"
#include "bench/figures.h"

int main(int argc, char** argv) {
  const int runs = bench::intOption(argc, argv, "--runs", 15);
  std::vector<double> firstByteMs, cpuMs;
  for (int run = 0; run < runs; ++run) {
    bench::CallerLine line;
    bench::DoorDirectory dir(line.slavePath());
    bench::DoorProcess door(dir.path());
    if (!line.receive(20000)) {
      std::fprintf(stderr, "start_bench: no byte from the door\n");
      return 1;
    }
    firstByteMs.push_back((bench::monotonicSeconds() - door.execTime()) * 1000);
    bench::ScriptedCaller caller(line);
    if (caller.waitFor({bench::kEnterPrompt}, 20) == 0 && bench::waitUntilAsleep(door.pid(), 5000))
      cpuMs.push_back(bench::cpuSeconds(door.pid()) * 1000);
    line.hangUp();
    if (!door.waitExit(10000)) std::fprintf(stderr, "start_bench: no end after the hang-up\n");
  }
  const std::string basis = bench::counted(runs, "run");
  bench::printRow(
      {"Exec to the first byte on the caller's line (wall)", firstByteMs, "ms", 2, basis});
  bench::printRow({"CPU time from exec to the first Enter prompt", cpuMs, "ms", 2, basis});
  return 0;
}
