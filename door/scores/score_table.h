// The score file in memory: up to 150 players of this month, the highest first once sorted,
// and last month's high scorer.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace door {

struct ScoreRecord {
  std::string playerName;
  double score = 0;        // always whole dollars
  std::string lastPlayed;  // "mm-dd-yyyy"
};

struct ScoreTable {
  static constexpr std::size_t kSlots = 150;
  std::vector<ScoreRecord> records;  // at most kSlots
  std::string highScorerName;
  double highScore = 0;
  // The caller's entry, when the table has one for them.
  std::optional<std::size_t> playerIndex;
  // The caller's entry was in the file when it was loaded.
  bool playerFound = false;
  // The save could not have the file's lock in time: this visit's result waits beside the file
  // as a pending record, and the table is what this visit holds rather than what is on disk.
  bool keptPending = false;

  // The first entry, which decides the table's month; an empty one for an empty table.
  const ScoreRecord& first() const {
    static const ScoreRecord kNone;
    return records.empty() ? kNone : records.front();
  }
  bool full() const { return records.size() >= kSlots; }
};

// How long a save waits for the score file's lock before it tells the caller, and before it
// keeps the result as a pending record instead; the bulletins wait as long. Tests shorten them.
struct ScoreFileWaits {
  std::chrono::milliseconds tell{1000};
  std::chrono::milliseconds limit{30000};
};

}  // namespace door
