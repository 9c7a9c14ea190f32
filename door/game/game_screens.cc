// What the game shows on both screens: the framed board with its legend and the pieces on it,
// the five status fields of a round, the two prompt rows, the moves-left figure, the won and
// lost screens and the questions after a round and after the game. Every item is positioned at
// its first cell (the escape only for a colour caller), printed in pieces in their colours and
// ended with sendLine.
#include "door/game/game_screens.h"

#include "common/text.h"
#include "door/terminal/colour.h"
#include "door/terminal/input.h"
#include "door/terminal/output.h"

namespace door {

namespace {

// The cell of square (0, 0); the frame is drawn around the squares from it.
constexpr ScreenCell kBoardOrigin{6, 35};
// The frame's left edge: an outer block and an inner shade, then a blank before the squares.
constexpr int kFrameColumn = kBoardOrigin.column - 3;

constexpr char kPlayerFace = 1;
constexpr char kComputerFace = 2;
constexpr char kFullBlock = static_cast<char>(219);
constexpr char kDarkShade = static_cast<char>(178);
const std::string kBlankRow(79, ' ');

void at(DoorSession& s, int row, int col) {
  positionCursor(s, row, col, PrefixKind::Ansi);
}

std::string plain(double value) {
  return common::numberText(value);
}

// The rows above and below the squares: outer block, inner shade, outer block.
void drawInnerFrameRow(DoorSession& s, int row) {
  at(s, row, kFrameColumn);
  print(s, {{std::string(1, kFullBlock), Colour::LightGreen},
            {std::string(kBoardSize + 4, kDarkShade), Colour::Green},
            {std::string(1, kFullBlock), Colour::LightGreen}});
  sendLine(s);
}

void drawOuterFrameRow(DoorSession& s, int row) {
  at(s, row, kFrameColumn);
  print(s, std::string(kBoardSize + 6, kFullBlock), Colour::LightGreen);
  sendLine(s);
}

enum class Piece { Player, Computer };

void drawPiece(DoorSession& s, Piece piece, Square square) {
  const ScreenCell cell = squareCell(square);
  at(s, cell.row, cell.column);
  if (piece == Piece::Player) {
    print(s, std::string(1, kPlayerFace), Colour::LightBlue);
  } else {
    print(s, std::string(1, kComputerFace), Colour::Red);
  }
  sendLine(s);
}

// The dot a piece leaves on the square it moves from.
void drawVacated(DoorSession& s, Square square) {
  const ScreenCell cell = squareCell(square);
  at(s, cell.row, cell.column);
  print(s, ".", Colour::BrightWhite);
  sendLine(s);
}

void showMovePrompt(DoorSession& s) {
  at(s, 19, 28);
  print(s, "Enter your move human!!!!", Colour::BrightWhite);
  sendLine(s);
  at(s, 20, 28);
  print(s, {{"(Enter ", Colour::BrightWhite},
            {"1", Colour::Yellow},
            {" - ", Colour::BrightWhite},
            {"9", Colour::Yellow},
            {" or [", Colour::BrightWhite},
            {"Q", Colour::Yellow},
            {"]uit). ", Colour::BrightWhite}});
  print(s, "", Colour::Yellow);  // the colour of the echoed answer
}

void showRoundResult(DoorSession& s, const char* message, const char* verdict, Colour colour) {
  clearScreen(s);
  at(s, 11, 23);
  print(s, message, Colour::BrightWhite);
  print(s, verdict, colour);
  sendLine(s);
  at(s, 22, 5);
  pressEnter(s);
  clearScreen(s);
}

}  // namespace

std::string moneyText(double amount) {
  return '$' + common::groupThousands(common::numberText(amount));
}

ScreenCell squareCell(Square square) {
  return {kBoardOrigin.row + square.row, kBoardOrigin.column + square.column};
}

void drawBoard(DoorSession& s) {
  const int top = kBoardOrigin.row, bottom = kBoardOrigin.row + kBoardSize - 1;
  drawOuterFrameRow(s, top - 2);
  drawInnerFrameRow(s, top - 1);
  for (int row = top; row <= bottom; ++row) {
    at(s, row, kFrameColumn);
    print(s, {{std::string(1, kFullBlock), Colour::LightGreen},
              {std::string(1, kDarkShade), Colour::Green},
              {' ' + std::string(kBoardSize, '.') + ' ', Colour::BrightWhite},
              {std::string(1, kDarkShade), Colour::Green},
              {std::string(1, kFullBlock), Colour::LightGreen}});
    sendLine(s);
  }
  drawInnerFrameRow(s, bottom + 1);
  drawOuterFrameRow(s, bottom + 2);

  at(s, 11, 5);
  print(s, std::string(1, kPlayerFace), Colour::LightBlue);
  print(s, " = " + s.callerName, Colour::BrightWhite);
  sendLine(s);
  at(s, 11, 55);
  print(s, std::string(1, kComputerFace), Colour::Red);
  print(s, " = Computer", Colour::BrightWhite);
  sendLine(s);
}

void drawPieces(DoorSession& s, const Board& board) {
  drawPiece(s, Piece::Computer, board.computer);
  drawPiece(s, Piece::Player, board.player);
}

void drawTurn(DoorSession& s, const Board& before, const Board& after) {
  drawVacated(s, before.player);
  drawPiece(s, Piece::Player, after.player);
  drawVacated(s, before.computer);
  drawPiece(s, Piece::Computer, after.computer);
  drawPiece(s, Piece::Player, after.player);
}

void drawRoundStatus(DoorSession& s) {
  const GameState& g = s.game;
  at(s, 1, 5);
  print(s, "Round: ", Colour::BrightWhite);
  print(s, plain(g.round), Colour::LightBlue);
  sendLine(s);
  at(s, 1, 50);
  print(s, "Account: ", Colour::BrightWhite);
  print(s, moneyText(s.accountBalance), Colour::LightGreen);
  sendLine(s);
  at(s, 2, 5);
  print(s, "Catch Value This Round: ", Colour::BrightWhite);
  print(s, moneyText(static_cast<double>(g.catchValue)), Colour::Green);
  sendLine(s);
  at(s, 3, 5);
  print(s, {{"Moves Allowed/Left This Round: ", Colour::BrightWhite},
            {plain(g.movesAllowed), Colour::Yellow},
            {"/", Colour::BrightWhite},
            {plain(g.board.movesLeft), Colour::Yellow}});
  sendLine(s);
  at(s, 3, 50);
  print(s, "Score This Game: ", Colour::BrightWhite);
  print(s, moneyText(g.gameScore), Colour::Magenta);
  sendLine(s);
}

std::optional<char> askMove(DoorSession& s) {
  showMovePrompt(s);
  const std::string answer = common::upperCase(ask(s));
  if (answer == "Q") return std::nullopt;
  return answer.size() == 1 ? answer[0] : '\0';
}

void refuseMove(DoorSession& s) {
  ringBell(s);
  clearPromptRows(s);
}

void clearPromptRows(DoorSession& s) {
  at(s, 19, 1);
  sendLine(s, kBlankRow);
  sendLine(s, kBlankRow);
}

void updateMovesLeft(DoorSession& s) {
  // The figure follows "nn/" or "n/": column 39 while the allowance has two digits.
  const int col = s.game.round == 1 ? 39 : 38;
  at(s, 3, col);
  sendLine(s, "  ");
  at(s, 3, col);
  print(s, plain(s.game.board.movesLeft), Colour::Yellow);
  sendLine(s);
}

void showRoundWon(DoorSession& s) {
  at(s, 22, 5);
  pressEnter(s);
  showRoundResult(s, "You caught the computer!  ", "You WON!", Colour::Green);
}

void showRoundLost(DoorSession& s) {
  showRoundResult(s, "You missed the computer!  ", "You LOST!", Colour::Red);
}

namespace {

// "<question> (Y/N)? " in bright white with the letters in their colour, which stays in force
// for the answer's echo.
void printYesNoQuestion(DoorSession& s, std::string_view question, Colour letters) {
  const std::string opening = std::string(question) + " (";
  print(s, {{opening, Colour::BrightWhite},
            {"Y", letters},
            {"/", Colour::BrightWhite},
            {"N", letters},
            {")? ", Colour::BrightWhite},
            {"", letters}});
}

}  // namespace

bool askAnotherRound(DoorSession& s) {
  return askYesNo(
      s,
      [&] {
        at(s, 11, 27);
        printYesNoQuestion(s, "Play another round", Colour::LightBlue);
      },
      [&] {
        at(s, 11, 1);
        sendLine(s, kBlankRow);
      });
}

bool askSeeScores(DoorSession& s) {
  clearScreen(s);
  return askYesNo(
      s,
      [&] {
        at(s, 12, 15);
        printYesNoQuestion(s, "Game complete.  Do you wish to see the scores", Colour::LightRed);
      },
      [&] {
        at(s, 12, 68);
        sendLine(s, std::string(11, ' '));
      });
}

}  // namespace door
