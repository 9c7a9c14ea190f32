// SKAMP.SCO in and out: the item reader that turns the file into the score table, the writer,
// the sort, and the save that puts this caller's result into what another node may have
// written since this visit loaded the file, holding the lock only for the rename, and keeping
// the result as a pending record when the lock cannot be had.
#include "door/scores/score_file.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "common/decimal_text.h"
#include "common/text.h"
#include "door/foundation/door_failure.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "platform/hangup_signal.h"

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
      item = common::trimBlanks(item, common::Ends::Trailing);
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
  return common::shortestDecimalText(score, common::DecimalForm::Fixed);
}

using SteadyClock = std::chrono::steady_clock;

// A pending record: one entry line. Unreadable ones (never written so: records appear whole by
// a rename) are left out, and deleted with the rest once a save has merged them.
std::optional<ScoreRecord> parsePendingRecord(const std::string& bytes) {
  try {
    ItemReader reader(bytes);
    ScoreRecord record;
    record.playerName = storedName(reader.text());
    record.score = reader.number();
    record.lastPlayed = reader.text();
    return record;
  } catch (const platform::PlatformError&) {
    return std::nullopt;
  }
}

// The last entry of a name, as loading picks it.
std::optional<std::size_t> lastEntryOf(const ScoreTable& table, const std::string& name) {
  std::optional<std::size_t> slot;
  for (std::size_t i = 0; i < table.records.size(); ++i)
    if (table.records[i].playerName == name) slot = i;
  return slot;
}

// The caller's entry, as loading finds it: the last of the name, in a file of today's month.
void findCaller(ScoreTable& table, const std::string& callerName, const std::string& today) {
  table.playerFound = false;
  table.playerIndex.reset();
  if (table.records.empty() || monthOf(table.first().lastPlayed) != monthOf(today)) return;
  const std::string name = storedName(callerName);
  for (std::size_t i = 0; i < table.records.size(); ++i) {
    if (table.records[i].playerName == name) {
      table.playerIndex = i;
      table.playerFound = true;
    }
  }
}

// What a save writes: the table, and the pending records it has taken up (merged, past their
// month, or unreadable), which go once it is in place.
struct TableToWrite {
  ScoreTable table;
  std::vector<std::string> takenUp;
};

// The table this save writes: the disk's (or this visit's, when the file is gone or cut short,
// as a save always did), rolled over as this visit did, with the result and the pending records.
TableToWrite tableToWrite(const ScoresOnDisk& disk, const ScoreTable& visitTable,
                          const ScoreRecord& result, const std::string& today) {
  TableToWrite out;
  ScoreTable& table = out.table;
  table = disk.readable ? disk.table : visitTable;
  table.keptPending = false;
  const std::string diskMonth = monthOf(table.first().lastPlayed);
  const std::string now = monthOf(today);
  // A disk that holds neither the month this visit worked in nor today's still holds the
  // month this visit rolled over: roll it over the same way, once the records kept in the
  // old month have counted for its leader.
  const bool rollOver = diskMonth != monthOf(visitTable.first().lastPlayed) && diskMonth != now;
  if (rollOver) {
    if (!table.records.empty() && mergePending(table, disk.pending, diskMonth)) sortScores(table);
    rollTableOver(table);
  }
  placeResult(table, result);
  sortScores(table);
  // The months the written table holds: slot 1's, and the disk's when it was not rolled over
  // (a visit that crossed midnight into a new month dates its result in it).
  std::vector<std::string> months = {tableMonth(table, today)};
  if (!rollOver && !diskMonth.empty() && diskMonth != months.front()) months.push_back(diskMonth);
  bool changed = false;
  for (const std::string& month : months)
    changed = mergePending(table, disk.pending, month) || changed;
  if (changed) sortScores(table);
  // A record kept in today's month while the table stays in an older one waits for the save
  // that rolls over to it; every other one is taken up.
  const bool keepsToday = std::find(months.begin(), months.end(), now) == months.end();
  for (const PendingRecord& pending : disk.pending)
    if (!keepsToday || !pending.record || monthOf(pending.record->lastPlayed) != now)
      out.takenUp.push_back(pending.path);
  return out;
}

// A rename that is in place but whose directory could not be synced is not a failure of the
// save; the sysop hears of it, as a crash before the disk has it could bring the old file back.
void tellIfUnsynced(const ScoreSave& save, const std::optional<platform::PlatformError>& failure) {
  if (failure && save.tellUnsynced) save.tellUnsynced(*failure);
}

// The result beside the file, for a later save to merge: written whole under a name of its own
// without the lock, as the lock is what could not be had.
void keepPending(const ScoreSave& save, const std::string& path, const ScoreRecord& result) {
  platform::StagedFile record(path, entryText(result));
  record.publishAsNew(kPendingExtension);
  tellIfUnsynced(save, record.syncDirectory());
}

// A save's waits: the lock, and rounds started again because another node saved first. The
// caller is told once when they take more than a moment.
class SaveWaits {
 public:
  SaveWaits(const ScoreSave& save, const std::string& path, const ScoreRecord& result)
      : save_(save),
        waits_(save.waits),
        tellWaiting_(save.tellWaiting),
        path_(path),
        result_(result),
        start_(SteadyClock::now()) {}

  // Waits for the lock; false when it did not come within the limit (or a hang-up came).
  // The lock is never held while the caller is told: the telling may be long (a sysop's chat).
  bool forLock(std::unique_ptr<platform::FileLock>& lock) {
    if (lock->held()) return true;
    if (!told_) {
      if (waitForScoreLock(*lock, start_ + waits_.tell)) return true;
      if (platform::hangupSignalled()) return false;
      lock.reset();
      tell();
      lock = std::make_unique<platform::FileLock>(path_, platform::FileLock::Mode::Exclusive);
    }
    return waitForScoreLock(*lock, start_ + waits_.limit);
  }

  // After a round lost to another node's save: whether to start again.
  bool again() {
    const auto waited = SteadyClock::now() - start_;
    if (waited >= waits_.limit) return false;
    if (waited >= waits_.tell) tell();
    return true;
  }

 private:
  void tell() {
    if (told_) return;
    told_ = true;
    try {
      if (tellWaiting_) tellWaiting_();
    } catch (...) {
      // The visit ends here (carrier lost, the time up, the sysop's F10), but the game was
      // finished: its result is kept.
      keepPending(save_, path_, result_);
      throw;
    }
  }

  const ScoreSave& save_;
  const ScoreFileWaits& waits_;
  const std::function<void()>& tellWaiting_;
  const std::string& path_;
  const ScoreRecord& result_;
  const SteadyClock::time_point start_;
  bool told_ = false;
};

ScoreTable storeResult(const ScoreSave& save, const ScoreRecord& result) {
  const ScoreVisit& visit = save.visit;
  const std::string path = platform::resolveDosPath(kScoreFileName, visit.doorDirectory);
  SaveWaits waits(save, path, result);
  // Other nodes may have saved since this visit loaded: the result goes into the file as it
  // is now, so their entries survive.
  TableToWrite written;
  std::unique_ptr<platform::StagedFile> staged;
  ScoreRound round;
  round.stage = [&](const ScoresOnDisk& disk) -> std::optional<StagedRound> {
    written = tableToWrite(disk, save.visitTable, result, visit.today);
    staged = std::make_unique<platform::StagedFile>(path, scoreFileText(written.table));
    return StagedRound{[&] {
                         staged->replace();
                         for (const std::string& record : written.takenUp)
                           platform::removeFile(record);
                       },
                       [&] { tellIfUnsynced(save, staged->syncDirectory()); }};
  };
  round.waitForLock = [&](std::unique_ptr<platform::FileLock>& lock) {
    return waits.forLock(lock);
  };
  round.again = [&] { return waits.again(); };
  const ScoreRoundEnd end = runScoreRounds(path, visit.callerName, visit.today, round);
  // The score list and the bulletins show the table as saved, or as it would have been.
  ScoreTable table = std::move(written.table);
  if (end != ScoreRoundEnd::InPlace) {
    keepPending(save, path, result);
    table.keptPending = true;
  }
  return table;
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
    if (table.full()) continue;
    table.records.push_back(std::move(record));
    // Only the first entry's month decides whether the file is this month's.
    if (monthOf(table.first().lastPlayed) != monthOf(today)) continue;
    if (table.records.back().playerName == name) {
      table.playerIndex = table.records.size() - 1;
      table.playerFound = true;
    }
  }
  return table;
}

std::string entryText(const ScoreRecord& r) {
  return quoted(r.playerName) + "," + scoreText(r.score) + "," + quoted(r.lastPlayed) + "\r\n";
}

std::string scoreFileText(const ScoreTable& table) {
  std::string text = quoted(table.highScorerName) + "," + scoreText(table.highScore) + "\r\n";
  for (const ScoreRecord& record : table.records) text += entryText(record);
  return text;
}

void placeResult(ScoreTable& table, const ScoreRecord& result) {
  // The last entry of the name, as loading picks it.
  std::optional<std::size_t> slot = lastEntryOf(table, result.playerName);
  if (!slot && !table.full()) {
    slot = table.records.size();
    table.records.emplace_back();
  }
  if (!slot && !table.records.empty()) {
    // Full: the lowest entry (the last of several equal ones) makes way for a result at
    // least as high.
    std::size_t lowest = 0;
    for (std::size_t i = 1; i < table.records.size(); ++i)
      if (table.records[i].score <= table.records[lowest].score) lowest = i;
    if (result.score >= table.records[lowest].score) slot = lowest;
  }
  table.playerIndex = slot;
  if (slot) table.records[*slot] = result;
}

ScoresOnDisk readScoresOnDisk(const std::string& path, const std::string& callerName,
                              const std::string& today) {
  ScoresOnDisk disk;
  for (const std::string& record : platform::filesNamedAfter(path, kPendingExtension)) {
    std::string bytes;
    try {
      bytes = platform::readTextFile(record, kPendingRecordCap);
    } catch (const platform::PlatformError&) {
      // Merged and deleted by another node meanwhile, not this user's to read, or no record at
      // all (a FIFO, a device, a directory, too big): left alone.
      continue;
    }
    disk.pending.push_back({record, parsePendingRecord(bytes)});
  }
  disk.version = std::make_unique<platform::FileVersion>(path, kScoreFileCap);
  if (disk.version->exists()) {
    try {
      disk.table = parseScoreFile(disk.version->text(), callerName, today);
      disk.readable = true;
    } catch (const platform::PlatformError& e) {
      if (e.kind != platform::FailureKind::InputPastEnd) throw;
    }
  }
  return disk;
}

std::string tableMonth(const ScoreTable& table, const std::string& today) {
  return !table.records.empty() ? monthOf(table.first().lastPlayed) : monthOf(today);
}

bool mergePending(ScoreTable& table, const std::vector<PendingRecord>& pending,
                  const std::string& month) {
  const std::optional<std::size_t> playerIndex = table.playerIndex;
  bool changed = false;
  for (const PendingRecord& kept : pending) {
    if (!kept.record || monthOf(kept.record->lastPlayed) != month) continue;
    const ScoreRecord& record = *kept.record;
    if (const auto slot = lastEntryOf(table, record.playerName)) {
      if (record.score < table.records[*slot].score) continue;
      table.records[*slot] = record;
      changed = true;
      continue;
    }
    placeResult(table, record);
    changed = changed || table.playerIndex.has_value();
  }
  table.playerIndex = playerIndex;
  return changed;
}

bool bringForward(ScoreTable& table, const std::vector<PendingRecord>& pending,
                  const std::string& today) {
  const std::string month = tableMonth(table, today);
  bool changed = mergePending(table, pending, month);
  const std::string now = monthOf(today);
  const bool keptToday = std::any_of(pending.begin(), pending.end(), [&](const PendingRecord& p) {
    return p.record && monthOf(p.record->lastPlayed) == now;
  });
  if (month == now || !keptToday) return changed;
  // The roll-over takes slot 1 as last month's leader.
  sortScores(table);
  rollTableOver(table);
  mergePending(table, pending, now);
  return true;
}

ScoreTable tableWithPending(const ScoresOnDisk& disk, const std::string& callerName,
                            const std::string& today) {
  ScoreTable table = disk.table;
  if (bringForward(table, disk.pending, today)) {
    sortScores(table);
    findCaller(table, callerName, today);
  }
  return table;
}

bool waitForScoreLock(platform::FileLock& lock, SteadyClock::time_point deadline) {
  // A board's stop signal (the caller hung up) ends the wait: the visit is about to end.
  return lock.waitUntil(deadline, platform::hangupSignalFd()) == platform::FileLock::Wait::Held;
}

ScoreRoundEnd runScoreRounds(const std::string& path, const std::string& callerName,
                             const std::string& today, const ScoreRound& round) {
  for (;;) {
    // The lock file is opened first, so one that cannot be (a directory the door may only
    // read) is told before any slow work; the lock is asked for once the work is staged.
    auto lock = std::make_unique<platform::FileLock>(path, platform::FileLock::Mode::Exclusive,
                                                     platform::FileLock::Ask::Later);
    const ScoresOnDisk disk = readScoresOnDisk(path, callerName, today);
    const std::optional<StagedRound> staged = round.stage(disk);
    if (!staged) return ScoreRoundEnd::NotStaged;
    lock->ask();
    if (!round.waitForLock(lock)) return ScoreRoundEnd::NoLock;
    // Under the lock only the check and the renames.
    const bool inPlace = disk.version->whileCurrent(staged->putInPlace);
    lock.reset();
    if (inPlace) {
      staged->finish();
      return ScoreRoundEnd::InPlace;
    }
    if (!round.again()) return ScoreRoundEnd::GaveUp;
  }
}

ScoreTable loadScores(const ScoreVisit& visit) {
  return atLocation(kLocationLoadScores, [&] {
    // A save replaces the file whole by a rename, so a read needs no lock and no write access:
    // it sees the old file or the new one. Pending records of saves that could not have the
    // lock count as saved.
    const std::string path = platform::resolveDosPath(kScoreFileName, visit.doorDirectory);
    ScoresOnDisk disk = readScoresOnDisk(path, visit.callerName, visit.today);
    if (!disk.version->exists())
      throw platform::PlatformError(platform::FailureKind::FileNotFound, "opening " + path,
                                    "No such file or directory");
    if (!disk.readable)
      disk.table = parseScoreFile(disk.version->text(), visit.callerName, visit.today);
    return tableWithPending(disk, visit.callerName, visit.today);
  });
}

ScoreTable saveScores(const ScoreSave& save) {
  const ScoreRecord result{storedName(save.visit.callerName), save.balance, save.visit.today};
  return atLocation(kLocationSaveScores, [&] { return storeResult(save, result); });
}

void rollTableOver(ScoreTable& table) {
  table.highScorerName = table.first().playerName;
  table.highScore = table.first().score;
  table.records.clear();
  table.playerIndex.reset();
}

void sortScores(ScoreTable& table) {
  // Highest first; equal scores keep their order.
  std::stable_sort(table.records.begin(), table.records.end(),
                   [](const ScoreRecord& a, const ScoreRecord& b) { return a.score > b.score; });
}

}  // namespace door
