// SKAMP.SCO: reading it into the score table at the start of a visit and writing it back at
// the end of a game. Line 1 holds last month's high scorer ("name",score); every further line
// one player of this month ("name",score,"mm-dd-yyyy"), highest score first, CR LF after each.
//
// Several nodes share the file. A read takes no lock: a save replaces the file whole by a
// rename. A save reads the file as it stands, merges its result, writes and syncs the new file
// beside it, and only then takes the lock (SKAMP.SCO.LCK) to rename it in, if nobody saved
// meanwhile; otherwise it starts again from the newer file. A save that cannot have the lock
// in time (a node stopped while holding it) keeps its result as a pending record beside the
// file, SKAMP.SCO.<pid>-<n>.PND, holding one entry line; every later save merges and deletes
// those, and every load reads them.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "door/scores/score_table.h"
#include "platform/files.h"

namespace door {

inline constexpr const char* kScoreFileName = "SKAMP.SCO";
inline constexpr const char* kPendingExtension = ".PND";
// The most the door reads of the score file: 150 players whose names are each as long as a
// drop file can make one come to 2.5 MB, and a real table is under 10 kB. A bigger file, or a
// device, ends the visit as an unreadable file does, before it costs memory.
inline constexpr std::size_t kScoreFileCap = 4 << 20;
// A pending record is one entry line; a bigger one, or one that is not a regular file, is
// skipped and left alone.
inline constexpr std::size_t kPendingRecordCap = 64 << 10;

// Whose visit reads or writes the score file, where, and on what day ("mm-dd-yyyy").
struct ScoreVisit {
  std::string doorDirectory;  // "" for the current directory
  std::string callerName;
  std::string today;
};
// The table as the file and its pending records hold it, with the caller's entry looked up.
// Throws DoorFailure (location 200).
ScoreTable loadScores(const ScoreVisit& visit);

// A game's result to store, and what the save may need besides.
struct ScoreSave {
  ScoreVisit visit;
  double balance = 0;     // the caller's account at the end of the game
  ScoreTable visitTable;  // as this visit holds it: settled, perhaps rolled over
  ScoreFileWaits waits;
  // Called once when the lock takes longer than waits.tell, never with the lock held; if it
  // throws (the visit ends meanwhile), the result is kept as a pending record first.
  std::function<void()> tellWaiting;
  // Told of a rename that is in place but whose directory could not be synced: not a failure
  // of the save, but the sysop hears of it.
  std::function<void(const platform::PlatformError&)> tellUnsynced;
};
// Stores the result into the file as it stands now, and returns the table as saved (or, with
// keptPending, as it would have been, the result waiting beside the file). Throws DoorFailure
// (location 220).
ScoreTable saveScores(const ScoreSave& save);
void sortScores(ScoreTable& table);
// The month's roll-over on any table: slot 1 becomes last month's high scorer, every entry goes.
void rollTableOver(ScoreTable& table);

// A pending record beside the file: its path, and its entry when it could be read whole.
struct PendingRecord {
  std::string path;
  std::optional<ScoreRecord> record;
};

// The file and its pending records as they stand, read without a lock. The pending records are
// read first: a save that merges and deletes them in between is then seen in the file.
struct ScoresOnDisk {
  std::unique_ptr<platform::FileVersion> version;  // to tell whether the file changed since
  bool readable = false;               // the file holds a table: it is there and not cut short
  ScoreTable table;                    // as the file holds it
  std::vector<PendingRecord> pending;  // every record read; one that could not be is left out
};
ScoresOnDisk readScoresOnDisk(const std::string& path, const std::string& callerName,
                              const std::string& today);
// The month a table belongs to: slot 1's, or today's for an empty table.
std::string tableMonth(const ScoreTable& table, const std::string& today);
// The pending records of one month into a table, as their saves would have put them: each
// takes the place of that player's entry unless the entry already holds more (a month's
// balance only grows, so merging a record twice, or after a newer save of the same player,
// changes nothing), or is a new player's entry. True when the table changed.
bool mergePending(ScoreTable& table, const std::vector<PendingRecord>& pending,
                  const std::string& month);
// A table brought up to date with the pending records, in the order their saves made them:
// those of the table's month first, so a roll-over counts them for last month's leader; then,
// when some were kept in today's month and the table holds an older one, the roll-over their
// saves made and those records. Records of any other month are past a roll-over and count for
// nothing. True when the table changed.
bool bringForward(ScoreTable& table, const std::vector<PendingRecord>& pending,
                  const std::string& today);
// The table a caller sees: the file's brought forward with the pending records, sorted, and
// the caller's entry looked up again when that changed it.
ScoreTable tableWithPending(const ScoresOnDisk& disk, const std::string& callerName,
                            const std::string& today);
// Waits for the score file's lock until the deadline; false when it did not come, or when a
// stop signal (hang-up) arrived meanwhile.
bool waitForScoreLock(platform::FileLock& lock, std::chrono::steady_clock::time_point deadline);

// The one way files go in place on the strength of what the score file holds: the file itself
// after a game, and the bulletins drawn from it. Other nodes save at any moment, so a round
// reads the file and its pending records as they stand, stages what goes in place from them
// (the slow part, writing and syncing, before the lock), and under the lock puts it in place
// only while the file is still as read; then lets the lock go and finishes (syncs). A round
// lost to another node's save starts again from the newer file while `again` allows.
struct StagedRound {
  std::function<void()> putInPlace;  // under the lock
  std::function<void()> finish;      // after the lock is let go
};
struct ScoreRound {
  // Stages from the disk as read; nothing when this round cannot go on from it.
  std::function<std::optional<StagedRound>(const ScoresOnDisk&)> stage;
  // Waits for the lock, which it may replace; false when it did not come.
  std::function<bool(std::unique_ptr<platform::FileLock>&)> waitForLock;
  // After a round lost to another node's save: whether to start again.
  std::function<bool()> again;
};
enum class ScoreRoundEnd { InPlace, NotStaged, NoLock, GaveUp };
// Throws PlatformError when the file or the lock file cannot be read or opened; what the
// round's own steps throw passes through.
ScoreRoundEnd runScoreRounds(const std::string& path, const std::string& callerName,
                             const std::string& today, const ScoreRound& round);

// The file's pieces, shared by loading and saving.

// The name as the file stores it and other callers see it: a double quote would end the quoted
// item early, so each one is kept as an apostrophe; a control byte (0-31, 127) is kept as "?".
std::string storedName(const std::string& callerName);
// The month of a "mm-dd-yyyy" date: its first two characters.
std::string monthOf(const std::string& date);
// The table a file's bytes hold, with the caller's entry looked up as loadScores does (only
// when the file belongs to today's month). At most the first 150 entries are kept. A file
// without the two items of line 1, or an entry cut short, throws PlatformError (InputPastEnd).
ScoreTable parseScoreFile(const std::string& bytes, const std::string& callerName,
                          const std::string& today);
std::string scoreFileText(const ScoreTable& table);
// One entry line, as the file and a pending record hold it.
std::string entryText(const ScoreRecord& record);
// Puts a player's result into a table: over the last entry of that name, or as a new entry.
// A full table takes a new player only in place of its lowest entry, and only when the result
// is at least that entry's score. Sets playerIndex (none when the result was not taken).
void placeResult(ScoreTable& table, const ScoreRecord& result);

}  // namespace door
