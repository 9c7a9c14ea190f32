// The round rules: GameState from the first round to the end of the game. The board is the
// screen cells of rows 6-15, columns 35-44; the pieces are kept as screen positions, and a
// keypad digit moves a piece one square (5 stays). The computer's move is drawn from a
// generator re-seeded before every move from the clock's mm:ss, the visit's secret key and the
// number of moves chosen so far.
#include "door/game/game.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>

#include "common/text.h"
#include "common/whole_number.h"
#include "door/game/game_screens.h"
#include "door/terminal/colour.h"
#include "door/terminal/input.h"
#include "door/terminal/output.h"

namespace door {

namespace {

constexpr int kTopRow = 6, kBottomRow = 15;
constexpr int kLeftCol = 35, kRightCol = 44;

constexpr char kPlayerFace = 1;
constexpr char kComputerFace = 2;

struct RoundValues {
  long catchValue;
  int moves;
};
// Round 1 first.
constexpr RoundValues kRounds[] = {{1000, 10},  {5000, 9},   {10000, 8},  {50000, 7},
                                   {100000, 6}, {500000, 5}, {1000000, 4}};
constexpr int kLastRound = 7;
static_assert(std::size(kRounds) == kLastRound);

bool isMoveDigit(char c) {
  return c >= '1' && c <= '9';
}

void drawPiece(DoorSession& s, Piece piece, int row, int col) {
  positionCursor(s, row, col, PrefixKind::Ansi);
  if (piece == Piece::Human) {
    print(s, std::string(1, kPlayerFace), Colour::LightBlue);
  } else {
    print(s, std::string(1, kComputerFace), Colour::Red);
  }
  sendLine(s);
}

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
  const RoundValues& values = kRounds[g.round - 1];
  g.catchValue = values.catchValue;
  g.movesAllowed = values.moves;
  g.movesLeft = values.moves;
}

}  // namespace

MoveDelta moveDelta(char digit) {
  switch (digit) {
    case '7':
      return {-1, -1};
    case '8':
      return {-1, 0};
    case '9':
      return {-1, 1};
    case '4':
      return {0, -1};
    case '6':
      return {0, 1};
    case '1':
      return {1, -1};
    case '2':
      return {1, 0};
    case '3':
      return {1, 1};
    default:
      return {0, 0};
  }
}

bool moveAllowed(int row, int col, char digit) {
  if (!isMoveDigit(digit)) return false;
  const MoveDelta d = moveDelta(digit);
  const int r = row + d.dRow, c = col + d.dCol;
  return r >= kTopRow && r <= kBottomRow && c >= kLeftCol && c <= kRightCol;
}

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
  drawRoundStatus(s);
  g.computerRow = 10;
  g.computerCol = 39;
  g.humanRow = 11;
  g.humanCol = 39;
  drawPiece(s, Piece::Computer, g.computerRow, g.computerCol);
  drawPiece(s, Piece::Human, g.humanRow, g.humanCol);

  for (;;) {
    // Chosen from the positions before either piece moves, and kept through refused answers.
    chooseComputerMove(s);
    const std::optional<char> digit = readHumanMove(s);
    if (!digit) return RoundEnd::Quit;
    movePiece(s, Piece::Human, *digit);
    movePiece(s, Piece::Computer, static_cast<char>('0' + g.computerMove));
    // The computer's dot may have landed on the player's square.
    drawPiece(s, Piece::Human, g.humanRow, g.humanCol);

    if (g.humanRow == g.computerRow && g.humanCol == g.computerCol) {
      s.accountBalance += static_cast<double>(g.catchValue);
      g.gameScore += static_cast<double>(g.catchValue);
      positionCursor(s, 22, 5, PrefixKind::Ansi);
      pressEnter(s);
      showRoundWon(s);
      return RoundEnd::Won;
    }
    g.movesLeft -= 1;
    if (g.movesLeft <= 0) {
      showRoundLost(s);
      return RoundEnd::Lost;
    }
    updateMovesLeft(s);
    clearPromptRows(s);
  }
}

void chooseComputerMove(DoorSession& s) {
  GameState& g = s.game;
  seedForMove(s);
  for (;;) {
    const double r = std::generate_canonical<double, 32>(s.random);
    int digit = static_cast<int>(common::floorOf(9 * r)) + 1;
    if (digit > 9) digit = 9;  // r is below 1; guard the rounding all the same
    // Every square allows 5 and at least three more digits, so this ends.
    if (moveAllowed(g.computerRow, g.computerCol, static_cast<char>('0' + digit))) {
      g.computerMove = digit;
      return;
    }
  }
}

std::optional<char> readHumanMove(DoorSession& s) {
  GameState& g = s.game;
  for (;;) {
    showMovePrompt(s);
    readLine(s);
    const std::string answer = common::upperCase(s.inputLine);
    if (answer.size() == 1 && isMoveDigit(answer[0])) {
      if (moveAllowed(g.humanRow, g.humanCol, answer[0])) return answer[0];
    } else if (answer == "Q") {
      return std::nullopt;
    }
    ringBell(s);
    clearPromptRows(s);
  }
}

void movePiece(DoorSession& s, Piece piece, char digit) {
  GameState& g = s.game;
  int& row = piece == Piece::Human ? g.humanRow : g.computerRow;
  int& col = piece == Piece::Human ? g.humanCol : g.computerCol;
  positionCursor(s, row, col, PrefixKind::Ansi);
  print(s, ".", Colour::BrightWhite);
  sendLine(s);
  const MoveDelta d = moveDelta(digit);
  row += d.dRow;
  col += d.dCol;
  drawPiece(s, piece, row, col);
}

}  // namespace door
