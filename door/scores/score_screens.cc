// The score table shown three ways: the score list on both screens, the colour bulletin with
// its fixed ANSI sequences and the plain bulletin, both rewritten for the board after a game;
// and the visit's last screen before the door closes.
#include "door/scores/score_screens.h"

#include <chrono>
#include <exception>
#include <memory>
#include <string>

#include "common/door_config.h"
#include "common/text.h"
#include "door/foundation/door_failure.h"
#include "door/foundation/operator_notice.h"
#include "door/game/game_screens.h"
#include "door/scores/score_file.h"
#include "door/terminal/colour.h"
#include "door/terminal/output.h"
#include "platform/failure.h"
#include "platform/files.h"

namespace door {

namespace {

const char kCrLf[] = "\r\n";
const std::string kRule(70, '\xCD');
const char kScreenHeading[] = "Player Name              Score               Last Played";
// One blank fewer between the first two words, yet "Score" still starts in column 35.
const char kPlainHeading[] = "Player Name             Score               Last Played";
const char kLastMonth[] = "Last Month's ScamperQuarryChaser! High Scorer";
const char kTopScorers[] = "ScamperQuarryChaser! Top Scorers";

std::string highScorerText(const ScoreTable& t) {
  return t.highScorerName + " with " + moneyText(t.highScore);
}

std::string sequence(const char* text) {
  return std::string(1, kEscape) + text;
}

std::string colourBulletin(const ScoreTable& t) {
  std::string b;
  b += std::string(kCrLf) + kCrLf;
  b += sequence("[37;40m") + kCrLf + common::centreText(kTopScorers) + sequence("[32;40m") + kCrLf;
  b += common::centreText(kLastMonth) + kCrLf;
  b += sequence("[34;40m") + common::centreText(highScorerText(t)) + kCrLf;
  b += sequence("[31;40m") + std::string(5, ' ') + kRule + kCrLf;
  b += sequence("[34;40m") + std::string(9, ' ') + kScreenHeading + kCrLf;
  b += sequence("[31;40m") + std::string(5, ' ') + kRule + kCrLf;
  for (const ScoreRecord& record : t.records) b += sequence("[37;40m") + entryRow(record) + kCrLf;
  b += kCrLf;
  return b;
}

std::string plainBulletin(const ScoreTable& t) {
  std::string b;
  b += std::string(1, kFormFeed) + kCrLf + common::centreText(kTopScorers) + kCrLf;
  b += std::string(kCrLf) + kCrLf;
  b += common::centreText(std::string(kLastMonth) + " " + highScorerText(t)) + kCrLf;
  b += std::string(5, ' ') + kRule + kCrLf;
  b += std::string(10, ' ') + kPlainHeading + kCrLf;
  b += std::string(5, ' ') + kRule + kCrLf + kCrLf;
  for (const ScoreRecord& record : t.records) b += entryRow(record) + kCrLf;
  b += kCrLf;
  return b;
}

// Both bulletins written and synced beside their files, ready to be put in place. A plain
// bulletin that fails is reported once the colour one is in place, as when each was written
// in turn.
struct Staged {
  std::unique_ptr<platform::StagedFile> colour;
  std::unique_ptr<platform::StagedFile> plain;
  std::exception_ptr plainFailure;
};

Staged stageBulletins(const DoorSession& s, const ScoreTable& table) {
  constexpr auto kInPlace = platform::DirectoryRefuses::WriteInPlace;
  Staged staged;
  atLocation(kLocationColourBulletin, [&] {
    staged.colour = std::make_unique<platform::StagedFile>(
        platform::resolveDosPath(s.config.colourBulletinPath, s.doorDirectory),
        colourBulletin(table), kInPlace);
  });
  try {
    atLocation(kLocationPlainBulletin, [&] {
      staged.plain = std::make_unique<platform::StagedFile>(
          platform::resolveDosPath(s.config.plainBulletinPath, s.doorDirectory),
          plainBulletin(table), kInPlace);
    });
  } catch (const DoorFailure&) {
    staged.plainFailure = std::current_exception();
  }
  return staged;
}

void putInPlace(Staged& staged) {
  atLocation(kLocationColourBulletin, [&] { staged.colour->replace(); });
  if (staged.plain) atLocation(kLocationPlainBulletin, [&] { staged.plain->replace(); });
}

// After the lock is let go: the renames reach the disk, and a plain bulletin's failure is told.
void syncBulletins(DoorSession& s, Staged& staged) {
  tellIfUnsynced(s, staged.colour->syncDirectory());
  if (staged.plain) tellIfUnsynced(s, staged.plain->syncDirectory());
  if (staged.plainFailure) std::rethrow_exception(staged.plainFailure);
}

}  // namespace

std::string entryRow(const ScoreRecord& record) {
  return std::string(9, ' ') + common::padRight(record.playerName, 20) + std::string(5, ' ') +
         common::padRight(moneyText(record.score), 20) + common::padRight(record.lastPlayed, 8);
}

void showScores(DoorSession& s) {
  const ScoreTable& t = s.scores;
  clearScreen(s);
  positionCursor(s, 1, 1, PrefixKind::Ansi);
  printLine(s, common::centreText("ScamperQuarryChaser! Scores"), Colour::BrightWhite);
  printLine(s, common::centreText(kLastMonth), Colour::LightGreen);
  printLine(s, common::centreText(highScorerText(t)), Colour::LightBlue);
  positionCursor(s, 4, 5, PrefixKind::Escape);
  printLine(s, kRule, Colour::Red);
  positionCursor(s, 5, 10, PrefixKind::Escape);
  printLine(s, kScreenHeading, Colour::LightBlue);
  positionCursor(s, 6, 5, PrefixKind::Escape);
  printLine(s, kRule, Colour::Red);
  for (const ScoreRecord& record : t.records) printLine(s, entryRow(record), Colour::BrightWhite);
  positionCursor(s, 20, 1, PrefixKind::Escape);
  pressEnter(s);
}

void showSavingLine(DoorSession& s) {
  positionCursor(s, 12, 15, PrefixKind::Escape);
  print(s, kSavingLine, Colour::BrightWhite);
  sendLine(s);
}

void finishVisit(DoorSession& s) {
  clearScreen(s);
  if (!s.localMode && !s.config.colourBulletinPath.empty()) writeBulletins(s);
  positionCursor(s, 12, 15, PrefixKind::Escape);
  print(s, {{"Returning to ", Colour::BrightWhite},
            {"\xAE", Colour::LightBlue},
            {s.config.bbsName, Colour::LightGreen},
            {"\xAF", Colour::LightBlue},
            {" ...", Colour::BrightWhite}});
  sendLine(s);
  positionCursor(s, 14, 15, PrefixKind::Escape);
  pressEnter(s);
}

void writeBulletins(DoorSession& s) {
  // Each is replaced whole, so the board never shows half a bulletin; in a bulletin folder the
  // door may not write, a bulletin it may write is rewritten where it stands. They show the
  // table as the score file holds it now (another node may have saved since this visit did),
  // put in place under the score file's lock and only while the file is still as read, so two
  // nodes' bulletins go out in the order of their reads. The slow part, writing and syncing
  // them, comes before the lock. Without the lock in time (or when this visit's own save could
  // not have it) they show this visit's table.
  const auto deadline = std::chrono::steady_clock::now() +
                        (s.scores.keptPending ? std::chrono::milliseconds(0) : s.scoreWaits.limit);
  const std::string today = s.clock->dateText();
  try {
    Staged staged;
    ScoreRound round;
    round.stage = [&](const ScoresOnDisk& disk) -> std::optional<StagedRound> {
      if (!disk.readable) return std::nullopt;  // as the visit's table
      staged = stageBulletins(s, tableWithPending(disk, s.callerName, today));
      return StagedRound{[&] { putInPlace(staged); }, [&] { syncBulletins(s, staged); }};
    };
    round.waitForLock = [&](std::unique_ptr<platform::FileLock>& lock) {
      return waitForScoreLock(*lock, deadline);
    };
    round.again = [&] { return std::chrono::steady_clock::now() < deadline; };
    const std::string path = platform::resolveDosPath(kScoreFileName, s.doorDirectory);
    if (runScoreRounds(path, s.callerName, today, round) == ScoreRoundEnd::InPlace) return;
  } catch (const platform::PlatformError&) {
    // The score file or its lock file could not be read or opened (a door directory this
    // user may not lock in): as the visit's table.
  }
  Staged staged = stageBulletins(s, s.scores);
  putInPlace(staged);
  syncBulletins(s, staged);
}

}  // namespace door
