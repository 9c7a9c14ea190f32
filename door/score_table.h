// The score file in memory: up to 150 players of this month, slot 1 first, and last month's
// high scorer.
#pragma once

#include <array>
#include <chrono>
#include <string>

namespace door {

struct ScoreRecord {
  std::string playerName;
  double score = 0;        // always whole dollars
  std::string lastPlayed;  // "mm-dd-yyyy"
};

struct ScoreTable {
  static constexpr int kSlots = 150;
  std::array<ScoreRecord, kSlots + 1> records;  // slots 1..150; index 0 unused
  int recordCount = 0;
  std::string highScorerName;
  double highScore = 0;
  int playerIndex = 0;
  bool playerFound = false;
  // The save could not have the file's lock in time: this visit's result waits beside the file
  // as a pending record, and the table is what this visit holds rather than what is on disk.
  bool keptPending = false;
};

// How long a save waits for the score file's lock before it tells the caller, and before it
// keeps the result as a pending record instead; the bulletins wait as long. Tests shorten them.
struct ScoreFileWaits {
  std::chrono::milliseconds tell{1000};
  std::chrono::milliseconds limit{30000};
};

}  // namespace door
