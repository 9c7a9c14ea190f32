// A whole visit of a colour caller to the built SKAMP: the main menu, the score list, a game,
// the score list again and the goodbye. Its peak resident memory (a game of one round), and,
// with the door run under strace, what the caller's line carries for the menu screen, a round
// screen and a move (games of seven rounds): bytes, and the write() calls they took. At modem
// speeds every byte is time on the caller's screen; over a socket every write() can be a
// packet of its own. The round screen is timed too, and measured again for a caller on a UTF-8
// terminal (--charset utf8), whose every frame piece takes three bytes instead of one.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/door_process.h"
#include "bench/figures.h"

namespace {

const std::string kFormFeed = "\x0c";
// What a form feed becomes for a colour caller in UTF-8.
const std::string kClearAndHome = "\x1b[2J\x1b[H";
const std::string kBoardTop = "\x1b[4;32H";
const std::string kMovePromptStart = "\x1b[19;28H";
const std::string kBoardPause = "\x1b[22;5H";

// The bytes written to the caller's line, in order, and where each write() began.
struct LineTraffic {
  std::string bytes;
  std::vector<std::size_t> writeStarts;

  double writesIn(std::size_t begin, std::size_t end) const {
    double n = 0;
    for (std::size_t at : writeStarts)
      if (at >= begin && at < end) ++n;
    return n;
  }
};

// The first quoted string from `from` on, with strace's escapes undone.
std::string quoted(const std::string& line, std::size_t from = 0) {
  std::string out;
  std::size_t i = line.find('"', from);
  if (i == std::string::npos) return out;
  for (++i; i < line.size() && line[i] != '"'; ++i) {
    if (line[i] != '\\' || i + 1 >= line.size()) {
      out += line[i];
      continue;
    }
    const char e = line[++i];
    if (e == 'x' && i + 2 < line.size()) {
      out += static_cast<char>(std::stoi(line.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      const std::string from = "ntrvf", to = "\n\t\r\v\f";
      const auto k = from.find(e);
      out += k == std::string::npos ? e : to[k];
    }
  }
  return out;
}

long result(const std::string& line) {
  const auto at = line.rfind("= ");
  return at == std::string::npos ? -1 : std::atol(line.c_str() + at + 2);
}

// Reads `strace -f -xx -e trace=openat,close,write` output: the writes to the descriptor that
// the device was opened on, while it was open.
LineTraffic lineTraffic(const std::string& tracePath, const std::string& device) {
  LineTraffic traffic;
  std::ifstream in(tracePath);
  long lineFd = -1;
  for (std::string line; std::getline(in, line);) {
    // Lines start with the process id under -f.
    const auto call = line.find_first_not_of("0123456789 ");
    if (call == std::string::npos) continue;
    const std::string rest = line.substr(call);
    if (rest.find("unfinished") != std::string::npos || rest.find("resumed") != std::string::npos)
      std::fprintf(stderr, "visit_bench: a split system call in the trace: %s\n", rest.c_str());
    if (rest.starts_with("openat(")) {
      if (quoted(rest) == device && result(rest) >= 0) lineFd = result(rest);
    } else if (rest.starts_with("close(")) {
      if (std::atol(rest.c_str() + 6) == lineFd) lineFd = -1;
    } else if (rest.starts_with("write(") && lineFd >= 0 && std::atol(rest.c_str() + 6) == lineFd) {
      const long n = result(rest);
      if (n <= 0) continue;
      traffic.writeStarts.push_back(traffic.bytes.size());
      traffic.bytes += quoted(rest).substr(0, static_cast<std::size_t>(n));
    }
  }
  return traffic;
}

struct Segments {
  std::vector<double> menuBytes, menuWrites;
  std::vector<double> roundBytes, roundWrites;
  std::vector<double> moveBytes, moveWrites;
  std::vector<double> updateBytes, updateWrites;
};

// Cuts the visit's traffic into the screens and moves the figures are about; `clear` is what
// starts a screen.
void cut(const LineTraffic& t, Segments& s, const std::string& clear = kFormFeed) {
  const std::string& all = t.bytes;
  auto add = [&](std::vector<double>& bytes, std::vector<double>& writes, std::size_t begin,
                 std::size_t end) {
    bytes.push_back(static_cast<double>(end - begin));
    writes.push_back(t.writesIn(begin, end));
  };
  // The menu screen: its form feed up to the colour of the answer's echo.
  for (auto p = all.find(bench::kMenuPrompt); p != std::string::npos;
       p = all.find(bench::kMenuPrompt, p + 1)) {
    const auto begin = all.rfind(clear, p);
    if (begin != std::string::npos)
      add(s.menuBytes, s.menuWrites, begin, p + bench::kMenuPrompt.size());
  }
  // A round screen: its form feed, the status bar, the board, the status fields and the pieces,
  // up to the first move prompt.
  for (auto top = all.find(kBoardTop); top != std::string::npos;
       top = all.find(kBoardTop, top + 1)) {
    const auto begin = all.rfind(clear, top);
    const auto end = all.find(kMovePromptStart, top);
    if (begin != std::string::npos && end != std::string::npos)
      add(s.roundBytes, s.roundWrites, begin, end);
  }
  // A move: after the echo of the digit, the line end, the update and the next move prompt, up
  // to the colour of the next echo. Moves that end a round lead to other screens instead.
  for (auto p = all.find(bench::kMovePrompt); p != std::string::npos;
       p = all.find(bench::kMovePrompt, p + 1)) {
    const auto begin = p + bench::kMovePrompt.size() + 1;
    const auto next = all.find(bench::kMovePrompt, begin);
    if (next == std::string::npos) break;
    const std::string between = all.substr(begin, next - begin);
    if (between.find(clear) != std::string::npos || between.find(kBoardPause) != std::string::npos)
      continue;
    add(s.moveBytes, s.moveWrites, begin, next + bench::kMovePrompt.size());
    const auto update = all.compare(begin, 2, "\r\n") == 0 ? begin + 2 : begin;
    add(s.updateBytes, s.updateWrites, update, all.find(kMovePromptStart, update));
  }
}

// Visits of `rounds` rounds with `runs` traced by strace, their traffic cut into `s`. False
// when a visit did not go through.
bool traceVisits(int runs, const std::vector<std::string>& arguments, const std::string& clear,
                 Segments& s) {
  for (int run = 0; run < runs; ++run) {
    bench::CallerLine line;
    bench::DoorDirectory dir(line.slavePath());
    const std::string trace = dir.path().string() + ".trace";
    bench::DoorProcess door(dir.path(),
                            {"strace", "-f", "-qq", "-xx", "-s", "1000000", "-e",
                             "trace=openat,close,write", "-e", "signal=none", "-o", trace},
                            arguments);
    bench::ScriptedCaller caller(line);
    if (!bench::playVisit(caller, door, 7)) {
      std::fprintf(stderr, "visit_bench: the traced visit did not go through\n");
      return false;
    }
    const LineTraffic traffic = lineTraffic(trace, line.slavePath());
    unlink(trace.c_str());
    if (traffic.bytes != line.received())
      std::fprintf(stderr,
                   "visit_bench: the trace (%zu bytes) differs from what the caller got "
                   "(%zu bytes)\n",
                   traffic.bytes.size(), line.received().size());
    cut(traffic, s, clear);
  }
  return true;
}

// Untraced visits of seven rounds, each round screen timed.
bool timeRoundScreens(int runs, const std::vector<std::string>& arguments,
                      bench::RoundScreenTimes& times) {
  for (int run = 0; run < runs; ++run) {
    bench::CallerLine line;
    bench::DoorDirectory dir(line.slavePath());
    bench::DoorProcess door(dir.path(), {}, arguments);
    bench::ScriptedCaller caller(line);
    if (!bench::playVisit(caller, door, 7, &times)) {
      std::fprintf(stderr, "visit_bench: the timed visit did not go through\n");
      return false;
    }
  }
  return true;
}

std::vector<double> microseconds(const std::vector<double>& seconds) {
  std::vector<double> us;
  for (double s : seconds) us.push_back(s * 1e6);
  return us;
}

bool haveStrace() {
  return system("strace -V >/dev/null 2>&1") == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int memoryRuns = bench::intOption(argc, argv, "--runs", 5);
  const int tracedRuns = bench::intOption(argc, argv, "--traced-runs", 3);
  const int timedRuns = bench::intOption(argc, argv, "--timed-runs", 3);

  std::vector<double> peakMiB;
  for (int run = 0; run < memoryRuns; ++run) {
    bench::CallerLine line;
    bench::DoorDirectory dir(line.slavePath());
    bench::DoorProcess door(dir.path());
    bench::ScriptedCaller caller(line);
    if (!bench::playVisit(caller, door, 1)) {
      std::fprintf(stderr, "visit_bench: the visit did not go through\n");
      return 1;
    }
    peakMiB.push_back(static_cast<double>(door.maxRssKiB()) / 1024);
  }
  bench::printRow(
      {"Peak resident memory of a visit (menu, scores, 1-round game, scores, "
       "goodbye)",
       peakMiB, "MiB", 2, bench::counted(memoryRuns, "run")});

  Segments s, utf8;
  const bool traced = haveStrace();
  if (!traced) std::fprintf(stderr, "visit_bench: strace is not installed\n");
  const std::vector<std::string> inUtf8 = {"--charset", "utf8"};
  if (traced && (!traceVisits(tracedRuns, {}, kFormFeed, s) ||
                 !traceVisits(tracedRuns, inUtf8, kClearAndHome, utf8)))
    return 1;
  bench::RoundScreenTimes cp437Times, utf8Times;
  if (!timeRoundScreens(timedRuns, {}, cp437Times) ||
      !timeRoundScreens(timedRuns, inUtf8, utf8Times))
    return 1;
  const std::string visits = bench::counted(tracedRuns, "visit");
  auto basis = [&](const std::vector<double>& v) {
    return bench::counted(static_cast<long>(v.size()), "sample") + ", " + visits;
  };
  using bench::printRow;
  printRow({"Menu screen: bytes", s.menuBytes, "B", 0, basis(s.menuBytes)});
  printRow({"Menu screen: write() calls", s.menuWrites, "", 0, basis(s.menuWrites)});
  printRow({"Round screen (clear to first move prompt): bytes", s.roundBytes, "B", 0,
            basis(s.roundBytes)});
  printRow({"Round screen: write() calls", s.roundWrites, "", 0, basis(s.roundWrites)});
  printRow({"Game move (line end, update, next prompt): bytes", s.moveBytes, "B", 0,
            basis(s.moveBytes)});
  printRow({"Game move: write() calls", s.moveWrites, "", 0, basis(s.moveWrites)});
  printRow({"Game move, the update alone (pieces, figure, prompt rows): bytes", s.updateBytes, "B",
            0, basis(s.updateBytes)});
  printRow(
      {"Game move, the update alone: write() calls", s.updateWrites, "", 0, basis(s.updateWrites)});
  printRow({"Round screen in UTF-8 (--charset utf8): bytes", utf8.roundBytes, "B", 0,
            basis(utf8.roundBytes)});
  printRow(
      {"Round screen in UTF-8: write() calls", utf8.roundWrites, "", 0, basis(utf8.roundWrites)});
  const std::string timedVisits = bench::counted(timedRuns, "visit");
  auto timedBasis = [&](const std::vector<double>& v) {
    return bench::counted(static_cast<long>(v.size()), "sample") + ", " + timedVisits;
  };
  printRow({"Round screen: answer to first move prompt (wall)",
            microseconds(cp437Times.wallSeconds), "µs", 0, timedBasis(cp437Times.wallSeconds)});
  printRow({"Round screen in UTF-8: answer to first move prompt (wall)",
            microseconds(utf8Times.wallSeconds), "µs", 0, timedBasis(utf8Times.wallSeconds)});
  printRow({"Round screen: door CPU time", microseconds(cp437Times.cpuSeconds), "µs", 0,
            timedBasis(cp437Times.cpuSeconds)});
  printRow({"Round screen in UTF-8: door CPU time", microseconds(utf8Times.cpuSeconds), "µs", 0,
            timedBasis(utf8Times.cpuSeconds)});
  return 0;
}
