// The game: GameState from the first round to the end of the game, the board's rules applied
// to the caller's answers and the computer's moves. The computer's move is drawn from a
// generator re-seeded before every move from the clock's mm:ss, the visit's secret key and the
// number of moves chosen so far.
#include "door/game/game.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include "common/whole_number.h"
#include "door/game/game_screens.h"
#include "door/terminal/input.h"
#include "door/terminal/output.h"

namespace door {

namespace {

// mm:ss of the clock as the decimal number mmss (0..5959).
unsigned clockSeed(DoorSession& s) {
  const std::string t = s.clock->timeText();  // "hh:mm:ss"
  return static_cast<unsigned>(std::stoi(t.substr(3, 2).append(t, 6, 2)));
}

// Sixteen bytes from the system's generator. Without it (no getrandom), the library's device
// gives them instead; either way they are unknown outside this process.
std::array<std::uint32_t, 4> drawMoveKey() {
  std::array<std::uint32_t, 4> key{};
  auto* bytes = reinterpret_cast<unsigned char*>(key.data());
  std::size_t got = 0;
  while (got < sizeof key) {
    const ssize_t n = getrandom(bytes + got, sizeof key - got, 0);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      std::random_device device;
      for (std::uint32_t& word : key) word = device();
      return key;
    }
  }
  return key;
}

// Re-seeds the generator for the next move. mm:ss alone would let a caller who knows the
// mapping compute every move; keyed with the visit's secret it tells nothing, and the move
// count makes two moves within one second differ.
void seedForMove(DoorSession& s) {
  if (!s.moveKey) s.moveKey = drawMoveKey();
  const std::array<std::uint32_t, 4>& key = *s.moveKey;
  std::seed_seq seeds{key[0], key[1], key[2], key[3], clockSeed(s), s.computerMovesChosen};
  s.random.seed(seeds);
  ++s.computerMovesChosen;
}

void setUpRound(GameState& g) {
  const RoundValues values = roundValues(g.round);
  g.catchValue = values.catchValue;
  g.movesAllowed = values.moves;
  g.board.movesLeft = values.moves;
}

// The caller's answers until one is a move: the turn it plays against the computer's move, or
// nothing for Q. A refused answer uses no move and keeps the computer's.
std::optional<Turn> askForTurn(DoorSession& s, int computerMove) {
  for (;;) {
    const std::optional<char> key = askMove(s);
    if (!key) return std::nullopt;
    const Turn turn = playTurn(s.game.board, *key, computerMove);
    if (turn.outcome != TurnOutcome::Refused) return turn;
    refuseMove(s);
  }
}

}  // namespace

void playGame(DoorSession& s) {
  GameState& g = s.game;
  g.gameScore = 0;
  g.round = 1;
  setUpRound(g);
  for (;;) {
    if (playRound(s) == RoundEnd::Quit) return;
    g.round += 1;
    if (g.round > kLastRound) return;
    // Set before the question, so a declined round is never played.
    setUpRound(g);
    if (!askAnotherRound(s)) return;
    clearScreen(s);
  }
}

RoundEnd playRound(DoorSession& s) {
  GameState& g = s.game;
  clearScreen(s);
  // No paging inside a game: with nonStop set the More prompt only resets the line count.
  s.out.nonStop = true;
  morePrompt(s);
  drawBoard(s);
  // The pieces of the round before stay where they ended until this one starts.
  g.board = newBoard(g.movesAllowed);
  drawRoundStatus(s);
  drawPieces(s, g.board);

  for (;;) {
    // Chosen from the positions before either piece moves, and kept through refused answers.
    const int computerMove = chooseComputerMove(s, g.board.computer);
    const std::optional<Turn> turn = askForTurn(s, computerMove);
    if (!turn) return RoundEnd::Quit;
    drawTurn(s, g.board, turn->board);
    g.board = turn->board;
    if (turn->outcome == TurnOutcome::Caught) {
      s.accountBalance += static_cast<double>(g.catchValue);
      g.gameScore += static_cast<double>(g.catchValue);
      showRoundWon(s);
      return RoundEnd::Won;
    }
    if (turn->outcome == TurnOutcome::OutOfMoves) {
      showRoundLost(s);
      return RoundEnd::Lost;
    }
    updateMovesLeft(s);
    clearPromptRows(s);
  }
}

int chooseComputerMove(DoorSession& s, Square from) {
  seedForMove(s);
  for (;;) {
    const double r = std::generate_canonical<double, 32>(s.random);
    int digit = static_cast<int>(common::floorOf(9 * r)) + 1;
    if (digit > 9) digit = 9;  // r is below 1; guard the rounding all the same
    // Every square allows 5 and at least three more digits, so this ends.
    if (moveAllowed(from, static_cast<char>('0' + digit))) return digit;
  }
}

}  // namespace door
