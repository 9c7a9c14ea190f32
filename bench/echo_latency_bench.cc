// How quickly a typed key comes back: at the main menu's prompt the caller types one key,
// waits for its echo, then erases it with a backspace (so the answer line never fills up) and
// waits for the erase. The figures are the key-to-echo times and the door's processor time
// per key and backspace.
#include <cstdio>

#include "bench/door_process.h"
#include "bench/figures.h"

namespace {

constexpr int kWarmUp = 50;
const std::string kErase = "\b \b";

// Waits for text to end what the caller has received; false after a second without it.
bool awaitTail(bench::CallerLine& line, const std::string& text) {
  const double end = bench::monotonicSeconds() + 1;
  while (!line.received().ends_with(text)) {
    if (bench::monotonicSeconds() > end) return false;
    line.receive(1000);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int keys = bench::intOption(argc, argv, "--keys", 1000);
  bench::CallerLine line;
  bench::DoorDirectory dir(line.slavePath());
  bench::DoorProcess door(dir.path());
  bench::ScriptedCaller caller(line);
  if (caller.waitFor({bench::kMenuPrompt}, 30) != 0 || !bench::waitUntilAsleep(door.pid(), 10000)) {
    std::fprintf(stderr, "echo_latency_bench: the menu never came\n");
    return 1;
  }

  std::vector<double> latencyUs;
  double cpu0 = 0;
  for (int i = 0; i < kWarmUp + keys; ++i) {
    if (i == kWarmUp) cpu0 = bench::cpuSeconds(door.pid());
    const double typed = bench::monotonicSeconds();
    line.type("x");
    if (!awaitTail(line, "x")) {
      std::fprintf(stderr, "echo_latency_bench: no echo\n");
      return 1;
    }
    if (i >= kWarmUp) latencyUs.push_back((bench::monotonicSeconds() - typed) * 1e6);
    line.type("\b");
    if (!awaitTail(line, kErase)) {
      std::fprintf(stderr, "echo_latency_bench: no erase\n");
      return 1;
    }
  }
  bench::waitUntilAsleep(door.pid(), 1000);
  const double cpuPerKeyUs = (bench::cpuSeconds(door.pid()) - cpu0) / keys * 1e6;
  line.hangUp();
  door.waitExit(10000);

  const std::string basis = bench::counted(keys, "key");
  bench::printRow({"Keystroke to echo at the menu prompt, median (wall)", latencyUs, "µs", 0, basis,
                   bench::Spread::Interquartile});
  char maxText[64];
  std::snprintf(maxText, sizeof maxText, "; max %.0f µs", bench::quantile(latencyUs, 1));
  bench::printRow({"Keystroke to echo at the menu prompt, 99th percentile (wall)",
                   {bench::quantile(latencyUs, 0.99)},
                   "µs",
                   0,
                   basis + maxText,
                   bench::Spread::None});
  bench::printRow({"Door CPU time per key and its backspace",
                   {cpuPerKeyUs},
                   "µs",
                   1,
                   basis,
                   bench::Spread::None});
  return 0;
}
