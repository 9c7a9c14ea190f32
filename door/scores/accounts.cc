// The caller's balance for this month, taken from the score table or opened at zero, and the
// month roll-over that keeps only last month's leader.
#include "door/scores/accounts.h"

#include <string>

#include "door/scores/score_file.h"
#include "door/terminal/colour.h"
#include "door/terminal/output.h"

namespace door {

namespace {

void showZeroBalanceNotice(DoorSession& s) {
  positionCursor(s, 9, 11, PrefixKind::Escape);
  print(s, "Since your account balance was zero, one of two things has", Colour::LightBlue);
  sendLine(s);
  sendLine(s, std::string(10, ' ') + "happened.  A new month has started, or this is your first");
  sendLine(s, std::string(10, ' ') +
                  "time playing.  Either way, good luck playing ScamperQuarryChaser!!");
  positionCursor(s, 22, 1, PrefixKind::Escape);
  pressEnter(s);
}

}  // namespace

void settleAccount(DoorSession& s) {
  if (!s.scores.playerFound) {
    openNewRecord(s);
    return;
  }
  s.accountBalance = s.scores.records[*s.scores.playerIndex].score;
}

void openNewRecord(DoorSession& s) {
  ScoreTable& t = s.scores;
  const std::string today = s.clock->dateText();
  // An empty table has no month, so it always counts as a new one.
  if (monthOf(t.first().lastPlayed) != monthOf(today)) startNewMonth(s);
  s.accountBalance = 0;
  if (!t.full()) {
    t.playerIndex = t.records.size();
    t.records.push_back(ScoreRecord{storedName(s.callerName), 0, today});
  } else {
    // No free slot: whether the caller displaces the lowest entry is settled when the game
    // is saved, by the result then.
    t.playerIndex.reset();
  }
  showZeroBalanceNotice(s);
}

void startNewMonth(DoorSession& s) {
  rollTableOver(s.scores);
}

}  // namespace door
