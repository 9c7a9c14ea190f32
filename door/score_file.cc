// SKAMP.SCO in and out: the item reader that turns the file into the score table, the writer,
// the sort, and the save that puts this caller's result into what another node may have
// written since this visit loaded the file.
#include "door/score_file.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include "common/text.h"
#include "door/accounts.h"
#include "door/error_trap.h"
#include "door/game_screens.h"
#include "door/output.h"
#include "platform/failure.h"
#include "platform/files.h"

namespace door {

namespace {

// The file as a stream of items: a comma or a line end ends an item; blanks and line ends
// before an item are skipped, so a line end only separates, like a comma.
class ItemReader {
 public:
  explicit ItemReader(const std::string& bytes) : bytes_(bytes) {}

  bool hasUnreadData() {
    skipLeading();
    return pos_ < bytes_.size();
  }

  std::string text() {
    skipLeading();
    if (pos_ >= bytes_.size())
      throw platform::PlatformError(platform::FailureKind::InputPastEnd,
                                    std::string(kScoreFileName) + ": input past end of file");
    std::string item;
    if (bytes_[pos_] == '"') {
      std::size_t close = bytes_.find('"', pos_ + 1);
      if (close == std::string::npos) close = bytes_.size();
      item = bytes_.substr(pos_ + 1, close - pos_ - 1);
      pos_ = close + 1;
      // Anything between the closing quote and the separator is not part of the item.
      while (pos_ < bytes_.size() && !isSeparator(bytes_[pos_])) ++pos_;
    } else {
      while (pos_ < bytes_.size() && !isSeparator(bytes_[pos_])) item += bytes_[pos_++];
      while (!item.empty() && item.back() == ' ') item.pop_back();
    }
    skipSeparator();
    return item;
  }

  double number() {
    // Digits past a double's range would read as infinity, which no text reads back as.
    const double value = common::leadingDecimal(text());
    return std::isinf(value) ? std::copysign(std::numeric_limits<double>::max(), value) : value;
  }

 private:
  static bool isSeparator(char c) { return c == ',' || c == '\r' || c == '\n'; }

  void skipLeading() {
    while (pos_ < bytes_.size() &&
           (bytes_[pos_] == ' ' || bytes_[pos_] == '\r' || bytes_[pos_] == '\n'))
      ++pos_;
  }

  void skipSeparator() {
    if (pos_ >= bytes_.size()) return;
    if (bytes_[pos_] == ',') {
      ++pos_;
    } else if (bytes_[pos_] == '\r') {
      ++pos_;
      if (pos_ < bytes_.size() && bytes_[pos_] == '\n') ++pos_;
    } else if (bytes_[pos_] == '\n') {
      ++pos_;
    }
  }

  const std::string& bytes_;
  std::size_t pos_ = 0;
};

std::string quoted(const std::string& text) {
  return "\"" + text + "\"";
}

// A score as the file holds it: every digit and never an exponent, which the reader would stop
// at, so a score read from any file is written back as the same number.
std::string scoreText(double score) {
  if (score == 0) return "0";
  char buffer[400];  // the longest fixed form of a double, 5e-324, takes 326 characters
  const auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, score, std::chars_format::fixed);
  if (ec != std::errc()) return common::numberText(score);
  return std::string(buffer, end);
}

// The disk's table to save into, or this visit's own when the file is gone or cut short:
// then the save writes what this visit holds, as a save always did.
ScoreTable tableToSaveInto(const std::string& path, const DoorSession& s,
                           const std::string& today) {
  std::string bytes;
  try {
    bytes = platform::readTextFile(path);
    return parseScoreFile(bytes, s.callerName, today);
  } catch (const platform::PlatformError& e) {
    if (e.kind != platform::FailureKind::FileNotFound &&
        e.kind != platform::FailureKind::InputPastEnd)
      throw;
  }
  return s.scores;
}

}  // namespace

std::string storedName(const std::string& callerName) {
  std::string name = callerName;
  for (char& c : name) {
    if (c == '"') c = '\'';
    // A control byte in a name would reach every caller who reads the scores or the
    // bulletins as a command to their terminal (an escape sequence, a clear screen).
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  }
  return name;
}

std::string monthOf(const std::string& date) {
  return date.substr(0, 2);
}

ScoreTable parseScoreFile(const std::string& bytes, const std::string& callerName,
                          const std::string& today) {
  ScoreTable table;
  ItemReader reader(bytes);
  // Names from a file written before control bytes were kept out are cleaned the same way.
  table.highScorerName = storedName(reader.text());
  table.highScore = reader.number();
  const std::string name = storedName(callerName);
  while (reader.hasUnreadData()) {
    ScoreRecord record;
    record.playerName = storedName(reader.text());
    record.score = reader.number();
    record.lastPlayed = reader.text();
    // The file is sorted, so entries past the table's end are the lowest: read and dropped.
    if (table.recordCount == ScoreTable::kSlots) continue;
    table.records[++table.recordCount] = std::move(record);
    // Only slot 1's month decides whether the file is this month's.
    if (monthOf(table.records[1].lastPlayed) != monthOf(today)) continue;
    if (table.records[table.recordCount].playerName == name) {
      table.playerIndex = table.recordCount;
      table.playerFound = true;
    }
  }
  return table;
}

std::string scoreFileText(const ScoreTable& table) {
  std::string text = quoted(table.highScorerName) + "," + scoreText(table.highScore) + "\r\n";
  for (int i = 1; i <= table.recordCount; ++i) {
    const ScoreRecord& r = table.records[i];
    text += quoted(r.playerName) + "," + scoreText(r.score) + "," + quoted(r.lastPlayed) + "\r\n";
  }
  return text;
}

void placeResult(ScoreTable& table, const ScoreRecord& result) {
  // The last entry of the name, as loading picks it.
  int slot = 0;
  for (int i = 1; i <= table.recordCount; ++i)
    if (table.records[i].playerName == result.playerName) slot = i;
  if (slot == 0 && table.recordCount < ScoreTable::kSlots) slot = ++table.recordCount;
  if (slot == 0) {
    // Full: the lowest entry (the last of several equal ones) makes way for a result at
    // least as high.
    int lowest = 1;
    for (int i = 2; i <= table.recordCount; ++i)
      if (table.records[i].score <= table.records[lowest].score) lowest = i;
    if (result.score >= table.records[lowest].score) slot = lowest;
  }
  table.playerIndex = slot;
  if (slot != 0) table.records[slot] = result;
}

void loadScores(DoorSession& s) {
  const std::string today = s.clock->dateText();
  atLocation(kLocationLoadScores, [&] {
    // A save replaces the file whole by a rename, so a read needs no lock and no write access:
    // it sees the old file or the new one.
    const std::string path = platform::resolveDosPath(kScoreFileName);
    s.scores = parseScoreFile(platform::readTextFile(path), s.callerName, today);
  });
}

void saveScores(DoorSession& s) {
  clearScreen(s);
  const std::string today = s.clock->dateText();
  const ScoreRecord result{storedName(s.callerName), s.accountBalance, today};
  atLocation(kLocationSaveScores, [&] {
    const std::string path = platform::resolveDosPath(kScoreFileName);
    platform::FileLock lock(path, platform::FileLock::Mode::Exclusive);
    // Other nodes may have saved since this visit loaded: the result goes into the file as
    // it is now, so their entries survive.
    ScoreTable table = tableToSaveInto(path, s, today);
    const std::string diskMonth = monthOf(table.records[1].lastPlayed);
    // A disk that holds neither the month this visit worked in nor today's still holds the
    // month this visit rolled over: roll it over the same way.
    if (diskMonth != monthOf(s.scores.records[1].lastPlayed) && diskMonth != monthOf(today))
      rollTableOver(table);
    placeResult(table, result);
    sortScores(table);
    platform::replaceFile(path, scoreFileText(table));
    // The table now on disk is what the score list and the bulletins show.
    s.scores = std::move(table);
  });
  askSeeScores(s);
}

void sortScores(ScoreTable& table) {
  bool exchanged = true;
  while (exchanged) {
    exchanged = false;
    for (int j = 1; j < table.recordCount; ++j) {
      if (table.records[j].score < table.records[j + 1].score) {
        std::swap(table.records[j], table.records[j + 1]);
        exchanged = true;
      }
    }
  }
}

}  // namespace door
