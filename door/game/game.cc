// The game: GameState from the first round to the end of the game, each turn the caller's
// answer and the computer's move applied to the board and drawn.
#include "door/game/game.h"

#include <optional>

#include "door/game/computer_move.h"
#include "door/game/game_screens.h"
#include "door/terminal/input.h"
#include "door/terminal/output.h"

namespace door {

namespace {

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
    const RoundResult result = playRound(s);
    // Before the next round's board shows the account.
    s.accountBalance += static_cast<double>(result.payout);
    g.gameScore += static_cast<double>(result.payout);
    if (result.end == RoundEnd::Quit) return;
    g.round += 1;
    if (g.round > kLastRound) return;
    // Set before the question, so a declined round is never played.
    setUpRound(g);
    if (!askAnotherRound(s)) return;
    clearScreen(s);
  }
}

RoundResult playRound(DoorSession& s) {
  GameState& g = s.game;
  clearScreen(s);
  // No paging inside a game: its screens are drawn whole.
  stopPaging(s);
  drawBoard(s);
  // The pieces of the round before stay where they ended until this one starts.
  g.board = newBoard(g.movesAllowed);
  drawRoundStatus(s);
  drawPieces(s, g.board);

  for (;;) {
    // Chosen from the positions before either piece moves, and kept through refused answers.
    const int computerMove = chooseComputerMove(s, g.board.computer);
    const std::optional<Turn> turn = askForTurn(s, computerMove);
    if (!turn) return {RoundEnd::Quit, 0};
    drawTurn(s, g.board, turn->board);
    g.board = turn->board;
    if (turn->outcome == TurnOutcome::Caught) {
      showRoundWon(s);
      return {RoundEnd::Won, g.catchValue};
    }
    if (turn->outcome == TurnOutcome::OutOfMoves) {
      showRoundLost(s);
      return {RoundEnd::Lost, 0};
    }
    updateMovesLeft(s);
    clearPromptRows(s);
  }
}

}  // namespace door
