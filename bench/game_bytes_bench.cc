// Bytes the game sends to a colour caller: a whole scripted game on the test harness's line with a
// standing clock and a move key chosen so that the script plays out, cut into its round
// screens, move prompts and move updates. At modem speeds every byte is time on the caller's
// screen, so a move should send only what changed.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "door/foundation/session.h"
#include "door/game/computer_move.h"
#include "door/game/game.h"
#include "tests/door/door_harness.h"

namespace {

using door::testing::DoorHarness;

const std::string kFormFeed = "\x0c";
const std::string kBoardTop = "\x1b[4;32H";
const std::string kPromptStart = "\x1b[19;28H";
const std::string kPromptEnd = "]uit). \x1b[1;33;40m";
const std::string kBoardPause = "\x1b[22;5H";

struct Figures {
  std::vector<std::size_t> sizes;
  void add(std::size_t n) { sizes.push_back(n); }
  void print(const char* what) const {
    if (sizes.empty()) {
      std::printf("%-34s none\n", what);
      return;
    }
    std::size_t total = 0;
    for (std::size_t n : sizes) total += n;
    const double average = static_cast<double>(total) / sizes.size();
    // Ten bit times per byte on an 8N1 line.
    std::printf("%-34s %4zu x  min %5zu  avg %7.1f  max %5zu bytes  (%5.2f s at 2400 bps)\n", what,
                sizes.size(), *std::min_element(sizes.begin(), sizes.end()), average,
                *std::max_element(sizes.begin(), sizes.end()), average * 10 / 2400);
  }
};

// The scripted game: rounds 1 to 6 lost on the move (down to the bottom edge, then across
// it), round 7 won at once by moving up.
const int kMoves[] = {0, 10, 9, 8, 7, 6, 5, 4};
const char* const kWander = "2222464646";

// A move key under which the computer keeps out of the player's way in rounds 1 to 6 and stays
// put on the first move of round 7, so the script plays out as written at the harness's time.
std::array<std::uint32_t, 4> keyForTheScript(DoorHarness& h) {
  for (std::uint32_t k = 1;; ++k) {
    door::DoorSession s;
    s.clock = &h.clock;
    s.moveKey = std::array<std::uint32_t, 4>{k, 0x5eed, 0, 0};
    bool asPlanned = true;
    for (int round = 1; round <= 7 && asPlanned; ++round) {
      door::Square computer = door::kComputerStart, player = door::kPlayerStart;
      for (int m = 0; m < (round == 7 ? 1 : kMoves[round]) && asPlanned; ++m) {
        const door::MoveDelta c =
            door::moveDelta(static_cast<char>('0' + door::chooseComputerMove(s, computer)));
        computer = {computer.row + c.dRow, computer.column + c.dCol};
        const door::MoveDelta p = door::moveDelta(round == 7 ? '8' : kWander[m]);
        player = {player.row + p.dRow, player.column + p.dCol};
        asPlanned = (computer == player) == (round == 7);
      }
    }
    if (asPlanned) return *s.moveKey;
  }
}

}  // namespace

int main() {
  DoorHarness h;
  h.startCaller();
  door::DoorSession& s = h.s;
  s.moveKey = keyForTheScript(h);
  s.scores.records.assign(1, door::ScoreRecord{});
  s.scores.playerIndex = 0;

  // The scripted game, then no score list and Enter at the farewell.
  std::string script;
  for (int round = 1; round <= 6; ++round) {
    for (int m = 0; m < kMoves[round]; ++m) script += std::string(1, kWander[m]) + "\r";
    script += "\rY\r";
  }
  script += "8\r\r\rN\r\r";
  h.caller.clearReceived();
  h.caller.type(script);
  if (!h.endsProgram([&] {
        door::playGame(s);
        door::finishGame(s);
      })) {
    std::fprintf(stderr, "the game did not end\n");
    return 1;
  }
  const std::string all = h.caller.received();

  Figures roundScreens, prompts, moveUpdates, lastMoves, pieces, figure, blanking;
  // A round screen: the form feed that opens it up to its first move prompt.
  for (auto top = all.find(kBoardTop); top != std::string::npos;
       top = all.find(kBoardTop, top + 1)) {
    const auto begin = all.rfind(kFormFeed, top);
    const auto end = all.find(kPromptStart, top);
    if (begin != std::string::npos && end != std::string::npos) roundScreens.add(end - begin);
  }
  // A move prompt, then what the accepted answer changed: up to the next prompt, or for the
  // last move of a round up to the next screen or the pause on the board.
  for (auto p = all.find(kPromptStart); p != std::string::npos; p = all.find(kPromptStart, p + 1)) {
    const auto promptEnd = all.find(kPromptEnd, p);
    if (promptEnd == std::string::npos) break;
    prompts.add(promptEnd + kPromptEnd.size() - p);
    const auto echoEnd = all.find("\r\n", promptEnd);
    if (echoEnd == std::string::npos) break;
    const auto begin = echoEnd + 2;
    const auto next = all.find(kPromptStart, begin);
    const auto screen = std::min(all.find(kFormFeed, begin), all.find(kBoardPause, begin));
    if (next != std::string::npos && next < screen) {
      moveUpdates.add(next - begin);
      // Its parts: the pieces, then the moves-left figure, then the two blanked rows.
      const std::string update = all.substr(begin, next - begin);
      const auto figureAt = update.find("\x1b[3;3");
      const auto rowsAt = update.find("\x1b[19;1H");
      if (figureAt != std::string::npos && rowsAt != std::string::npos) {
        pieces.add(figureAt);
        figure.add(rowsAt - figureAt);
        blanking.add(update.size() - rowsAt);
      }
    } else if (screen != std::string::npos) {
      lastMoves.add(screen - begin);
    }
  }

  std::printf("game bytes to a colour caller (%zu bytes for a game of 7 rounds)\n", all.size());
  roundScreens.print("round screen (clear, board, status)");
  prompts.print("move prompt, before the echo");
  moveUpdates.print("move update (pieces, figure, rows)");
  pieces.print("  of which the pieces");
  figure.print("  of which the moves-left figure");
  blanking.print("  of which the two prompt rows");
  lastMoves.print("last move of a round");
  return 0;
}
