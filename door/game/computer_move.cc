// The computer's move is uniform over the digits its square allows: a digit is drawn from
// nine and drawn again while it would leave the board. The generator is re-seeded before every
// move, so a move depends only on the seed, never on how many numbers the last one used.
#include "door/game/computer_move.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <random>
#include <string>

#include "common/whole_number.h"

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

}  // namespace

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
