// Fuzzes the score file reader with any bytes, any caller and any month: the table stays within
// its 150 slots, the caller's entry is the last of that name in a file of this month, the
// table written back reads back the same, and a result placed and sorted keeps the order.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "door/scores/score_file.h"
#include "platform/failure.h"

namespace {

using door::ScoreRecord;
using door::ScoreTable;

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "score file: %s\n", what);
    std::abort();
  }
}

bool sameRecord(const ScoreRecord& a, const ScoreRecord& b) {
  return a.playerName == b.playerName && a.score == b.score && a.lastPlayed == b.lastPlayed;
}

bool sameTable(const ScoreTable& a, const ScoreTable& b) {
  if (a.records.size() != b.records.size() || a.highScorerName != b.highScorerName ||
      a.highScore != b.highScore || a.playerIndex != b.playerIndex ||
      a.playerFound != b.playerFound)
    return false;
  for (std::size_t i = 0; i < a.records.size(); ++i)
    if (!sameRecord(a.records[i], b.records[i])) return false;
  return true;
}

// A double quote inside a text ends it early when read back: such names are not stored
// faithfully, by design.
bool storable(const ScoreTable& t) {
  if (t.highScorerName.find('"') != std::string::npos) return false;
  for (const ScoreRecord& r : t.records)
    if (r.playerName.find('"') != std::string::npos || r.lastPlayed.find('"') != std::string::npos)
      return false;
  return true;
}

void checkTable(const ScoreTable& t, const std::string& caller, const std::string& today) {
  check(t.records.size() <= ScoreTable::kSlots, "entry count");
  check(!t.playerIndex || *t.playerIndex < t.records.size(), "caller's slot");
  check(t.playerFound == t.playerIndex.has_value(), "found and slot agree");
  // The caller's entry: the last of that name, and only in a file of this month.
  std::optional<std::size_t> expected;
  if (!t.records.empty() && door::monthOf(t.records[0].lastPlayed) == door::monthOf(today))
    for (std::size_t i = 0; i < t.records.size(); ++i)
      if (t.records[i].playerName == door::storedName(caller)) expected = i;
  check(t.playerIndex == expected, "the caller's entry");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  char today[16];
  std::snprintf(today, sizeof today, "%02d-14-1991", in.ConsumeIntegralInRange(1, 12));
  const std::string caller = in.ConsumeRandomLengthString(40);
  const double result = in.ConsumeFloatingPoint<double>();
  const std::string bytes = in.ConsumeRemainingBytesAsString();

  ScoreTable table;
  try {
    table = door::parseScoreFile(bytes, caller, today);
  } catch (const platform::PlatformError& e) {
    check(e.kind == platform::FailureKind::InputPastEnd, "refused with an unexpected kind");
    return 0;
  }
  checkTable(table, caller, today);

  if (storable(table)) {
    try {
      const ScoreTable again = door::parseScoreFile(door::scoreFileText(table), caller, today);
      check(sameTable(table, again), "the table written back reads back differently");
    } catch (const platform::PlatformError&) {
      check(false, "the table written back cannot be read");
    }
  }

  // Saving: the result goes in over the caller's last entry or as a new one, then the sort.
  const ScoreRecord record{door::storedName(caller), result, today};
  door::placeResult(table, record);
  check(table.records.size() <= ScoreTable::kSlots, "placing overran the table");
  if (table.playerIndex) check(sameRecord(table.records[*table.playerIndex], record), "placed");
  // The order by another method: each entry inserted after every entry at least as high.
  std::vector<ScoreRecord> expected;
  for (const ScoreRecord& r : table.records) {
    auto at = expected.begin();
    while (at != expected.end() && !(at->score < r.score)) ++at;
    expected.insert(at, r);
  }
  door::sortScores(table);
  bool ordered = table.records.size() == expected.size();
  for (std::size_t i = 0; ordered && i < table.records.size(); ++i)
    ordered = sameRecord(table.records[i], expected[i]);
  check(ordered, "sorting is not a stable highest-first order");
  return 0;
}
