// The set-up dialogue driven with keys on a headless console: the files it writes, the
// refusals and loops back, and where each text stands in which colour. A run whose keys end
// early stops with SetupStop, leaving the screen as the sysop would see it at that wait.
#include "setup/dialogue.h"

#include <gtest/gtest.h>

#include <string>

#include "common/door_config.h"
#include "common/text.h"
#include "dialogue_fixture.h"
#include "setup/closing_screens.h"
#include "tests/support/cursor.h"
#include "tests/support/example_files.h"

namespace setup {
namespace {

const std::string kAnyKey = " ";
// Choice 1 and the documented answers, up to the first confirmation.
const std::string kBbsAnswers = "The Quarry\rAnn\rLee\rd:\\wildcat\rN\rd:\\bulletin\rbull12\r";
const std::string kBatchAnswers = "Y\r3\rc\rwildcat\\doors\\skamp\rc\rwildcat\r";

using test_support::cursorOf;
using test_support::kExampleBatchBytes;
using test_support::kExampleConfigBytes;

std::string box(unsigned char left, unsigned char fill, unsigned char mid, unsigned char right) {
  return std::string(1, left) + std::string(3, fill) + std::string(1, mid) + std::string(30, fill) +
         std::string(1, right);
}

class SetupRun : public DialogueTest {
 protected:
  // A new directory, console and keys, for another run in the same test.
  void startAfresh() {
    TearDown();
    SetUp();
  }
  // Runs the dialogue on the keys; true when it went through to the end.
  bool run(const std::string& keys) {
    type(keys);
    try {
      runSetup(*ctx_);
      return true;
    } catch (const SetupStop&) {
      return false;
    }
  }
};

TEST_F(SetupRun, DocumentedExampleWritesBothFiles) {
  ASSERT_TRUE(run(kAnyKey + "1\r" + kBbsAnswers + "y\r" + kAnyKey + kBatchAnswers + "Y\r" +
                  kAnyKey + kAnyKey + kAnyKey));
  EXPECT_EQ(file("SKAMP.CFG"), kExampleConfigBytes);
  EXPECT_EQ(file("DOOR3.BAT"), kExampleBatchBytes);
  EXPECT_EQ(screen().bellCount(), 0);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(screen().rowText(row), std::string(80, ' '));
}

TEST_F(SetupRun, CrLfFromAScriptIsOneEnter) {
  std::string keys = kAnyKey + "1\r" + kBbsAnswers + "y\r" + kAnyKey + kBatchAnswers + "Y\r" +
                     kAnyKey + kAnyKey + kAnyKey;
  std::string crlf;
  for (char c : keys) crlf += c == '\r' ? std::string("\r\n") : std::string(1, c);
  ASSERT_TRUE(run(crlf));
  EXPECT_EQ(file("SKAMP.CFG"), kExampleConfigBytes);
  EXPECT_EQ(file("DOOR3.BAT"), kExampleBatchBytes);
}

TEST_F(SetupRun, LineFeedAloneEndsAnAnswer) {
  std::string keys = kAnyKey + "1\n" + kBbsAnswers + "y\r" + kAnyKey + kBatchAnswers + "Y\r" +
                     kAnyKey + kAnyKey + kAnyKey;
  for (char& c : keys)
    if (c == '\r') c = '\n';
  ASSERT_TRUE(run(keys));
  EXPECT_EQ(file("SKAMP.CFG"), kExampleConfigBytes);
}

TEST_F(SetupRun, TitleScreen) {
  EXPECT_FALSE(run(""));
  EXPECT_TRUE(
      shows(11, 1, std::string(16, ' ') + "Set-up Program for ScamperQuarryChaser door game.", 9));
  EXPECT_TRUE(shows(13, 13, "Used to create SKAMP.CFG and DOORxx or LIVExx.BAT files", 15));
  EXPECT_EQ(textAt(13, 1, 12), std::string(12, ' '));
  EXPECT_TRUE(shows(22, 1, "Press ", 15));
  EXPECT_TRUE(shows(22, 7, "any key ", 10));
  EXPECT_TRUE(shows(22, 15, "to continue", 15));
  EXPECT_TRUE(shows(22, 26, "...", 9));
  EXPECT_FALSE(exists("SKAMP.CFG"));
}

TEST_F(SetupRun, BbsConfigurationBox) {
  EXPECT_FALSE(run(kAnyKey + "7"));
  EXPECT_TRUE(shows(8, 22, "\xC9" + std::string(34, '\xCD') + "\xBB", 1));
  EXPECT_TRUE(shows(9, 22, "\xBA", 1));
  EXPECT_TRUE(shows(9, 57, "\xBA", 1));
  EXPECT_TRUE(shows(10, 22, box(204, 205, 209, 185), 1));
  EXPECT_TRUE(shows(12, 22, box(199, 196, 197, 182), 1));
  EXPECT_TRUE(shows(14, 22, box(199, 196, 197, 182), 1));
  EXPECT_TRUE(shows(16, 22, box(200, 205, 207, 188), 1));
  for (int row : {11, 13, 15}) {
    EXPECT_TRUE(shows(row, 22, "\xBA", 1));
    EXPECT_TRUE(shows(row, 26, "\xB3", 1));
    EXPECT_TRUE(shows(row, 57, "\xBA", 1));
  }
  EXPECT_TRUE(shows(9, 32, "BBS CONFIGURATION", 10));
  EXPECT_TRUE(shows(11, 24, "1", 12));
  EXPECT_TRUE(shows(13, 24, "2", 12));
  EXPECT_TRUE(shows(15, 24, "3", 12));
  EXPECT_TRUE(shows(11, 28, "Wildcat Version 1.xx or 2.xx", 11));
  EXPECT_TRUE(shows(13, 28, "Wildcat Version 3.xx", 11));
  EXPECT_TRUE(shows(15, 28, "Other BBS Than Wildcat", 11));
  EXPECT_TRUE(shows(18, 30, "Enter Your Choice: ", 15));
  EXPECT_TRUE(shows(18, 49, "7", 12));  // the echo, in the field's colour
  EXPECT_EQ(cursorOf(screen()), std::pair(18, 50));
}

TEST_F(SetupRun, RefusedChoiceRingsAndRedrawsTheBox) {
  for (const char* choice : {"4", "", "0", "1.", "one", "12"}) {
    SCOPED_TRACE(std::string("choice [") + choice + "]");
    startAfresh();
    EXPECT_FALSE(run(kAnyKey + choice + "\r"));
    EXPECT_EQ(screen().bellCount(), 1);
    EXPECT_TRUE(shows(8, 22, "\xC9" + std::string(34, '\xCD') + "\xBB", 1));
    EXPECT_TRUE(shows(16, 22, box(200, 205, 207, 188), 1));
    EXPECT_TRUE(shows(18, 30, "Enter Your Choice: ", 15));
    EXPECT_EQ(textAt(18, 49, 5), "     ");  // the refused answer went with the clearing
    EXPECT_EQ(textAt(19, 1, 80), std::string(80, ' '));
    EXPECT_EQ(cursorOf(screen()), std::pair(18, 49));
  }
}

TEST_F(SetupRun, BbsKindChoicesAndTheirDropFileQuestion) {
  struct Case {
    const char* choice;
    BbsKind kind;
    const char* type;
    const char* label;
    const char* example;
  } cases[] = {
      {"1", BbsKind::Wildcat1, "1", "PATH TO CALLINFO.BBS", "(Ex: D:\\WILDCAT)"},
      {" 2 ", BbsKind::Wildcat3, "2", "PATH TO DOOR.SYS", "(Ex: D:\\WILDCAT)"},
      {"\"3\"", BbsKind::Other, "2", "PATH TO DOOR.SYS", "(Ex: D:\\PCBOARD)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.choice);
    startAfresh();
    EXPECT_FALSE(run(kAnyKey + c.choice + "\rB\rF\rL\r"));
    EXPECT_EQ(ctx_->answers.bbsKind, c.kind);
    EXPECT_EQ(ctx_->answers.bbsType, c.type);
    EXPECT_TRUE(shows(12, 5, c.label, 10));
    EXPECT_TRUE(showsField(13, c.example, 22));
    EXPECT_EQ(cursorOf(screen()), std::pair(13, 27));
    EXPECT_EQ(screen().foreground(), 9);
  }
}

TEST_F(SetupRun, BbsInfoQuestions) {
  EXPECT_FALSE(run(kAnyKey + "1\rThe Quarry\rAnn\rLee\rd:\\wildcat\r"));
  EXPECT_TRUE(shows(2, 36, "BBS INFO", 9));
  EXPECT_TRUE(shows(3, 36, std::string(8, '\xCD'), 15));
  EXPECT_TRUE(showsField(6, "BBS NAME", 14, "The Quarry"));
  EXPECT_TRUE(showsField(8, "SYSOP'S FIRST NAME", 24, "Ann"));
  EXPECT_TRUE(showsField(10, "SYSOP'S LAST NAME", 23, "Lee"));
  EXPECT_TRUE(shows(13, 27, "d:\\wildcat", 9));  // echoed as typed
  EXPECT_TRUE(showsField(15, "LOCKED DTE (Y/N)", 22));
  EXPECT_EQ(cursorOf(screen()), std::pair(15, 27));
}

TEST_F(SetupRun, LockedDteTakesOnlyYesOrNoLetters) {
  const std::string start = kAnyKey + "1\rQ\rA\rL\rd:\\w\r";
  EXPECT_FALSE(run(start + "yes\r"));
  EXPECT_EQ(screen().bellCount(), 1);
  // Asked again in place; the earlier answer is not erased first.
  EXPECT_TRUE(shows(15, 5, "LOCKED DTE (Y/N)", 10));
  EXPECT_EQ(textAt(15, 27, 3), "yes");
  EXPECT_EQ(cursorOf(screen()), std::pair(15, 27));
  EXPECT_EQ(textAt(17, 5, 20), std::string(20, ' '));

  startAfresh();
  EXPECT_FALSE(run(start + "y\r"));
  EXPECT_EQ(screen().bellCount(), 0);
  EXPECT_TRUE(showsField(17, "BAUD RATE TO LOCK AT", 26));
  EXPECT_EQ(screen().cursorCol(), 31);

  startAfresh();
  EXPECT_FALSE(run(start + "Y\r19200\r"));
  EXPECT_EQ(ctx_->answers.lockedSpeed, "19200");
  // The speed question is gone: row 17 holds the bulletin path question.
  EXPECT_TRUE(shows(17, 5, "PATH TO BULLETINS", 10));
  EXPECT_EQ(textAt(17, 22, 53), std::string(53, ' '));
  EXPECT_TRUE(showsField(18, "(Ex: D:\\BULLETIN)", 22));
  EXPECT_EQ(cursorOf(screen()), std::pair(18, 27));

  startAfresh();
  EXPECT_FALSE(run(start + "n\rd:\\b\r"));
  EXPECT_EQ(ctx_->answers.lockedSpeed, "NO");
  EXPECT_TRUE(shows(20, 5, "NAME OF BULLETIN", 10));
  EXPECT_TRUE(showsField(21, "(Ex: BULL12)", 18));
  EXPECT_EQ(screen().cursorCol(), 23);
}

TEST_F(SetupRun, BbsSummaryForWildcat1) {
  EXPECT_FALSE(
      run(kAnyKey + "1\rThe Quarry\rAnn\rLee\rd:\\wildcat\ry\r19200\rd:\\bulletin\rbull12\r"));
  EXPECT_TRUE(shows(2, 36, "BBS INFO", 9));
  EXPECT_TRUE(shows(6, 19, "The Quarry", 9));
  EXPECT_TRUE(showsField(12, "PATH TO CALLINFO.BBS", 26, "D:\\WILDCAT\\CALLINFO.BBS"));
  EXPECT_TRUE(showsField(14, "LOCKED DTE", 16, "19200"));
  EXPECT_TRUE(showsField(16, "PATH TO BULLETINS", 23, "D:\\BULLETIN"));
  EXPECT_TRUE(showsField(18, "NAME OF BULLETINS", 23, "BULL12"));
  EXPECT_TRUE(shows(20, 5, "ARE THESE CORRECT (Y/N)?", 15));
  EXPECT_EQ(screen().cursorCol(), 30);
  EXPECT_FALSE(exists("SKAMP.CFG"));
}

TEST_F(SetupRun, BbsSummaryForOtherBoards) {
  EXPECT_FALSE(run(kAnyKey + "3\rB\rF\rL\rc:\\pcb\\\rn\rb\rn\r"));
  EXPECT_TRUE(showsField(12, "PATH TO DOOR.SYS", 22, "C:\\PCB\\\\DOOR.SYS"));
  EXPECT_TRUE(shows(14, 21, "NO", 9));
}

TEST_F(SetupRun, FirstConfirmation) {
  const std::string bbs = kAnyKey + "2\r" + kBbsAnswers;
  EXPECT_FALSE(run(bbs + "maybe\r"));
  EXPECT_EQ(screen().bellCount(), 1);
  EXPECT_TRUE(shows(20, 5, "ARE THESE CORRECT (Y/N)?", 15));
  EXPECT_EQ(textAt(20, 29, 26), std::string(26, ' '));  // the refused answer was blanked
  EXPECT_EQ(screen().cursorCol(), 30);

  // N goes back to the questions, not to the BBS kind, and the new answers are written.
  startAfresh();
  EXPECT_FALSE(run(bbs + "N\rOther Name\rBo\rBu\rx:\\\ry\r2400\rp\rq\ry\r"));
  EXPECT_EQ(screen().bellCount(), 0);
  EXPECT_EQ(
      file("SKAMP.CFG"),
      "2\r\nOther Name\r\nBo\r\nBu\r\nX:\\\\DOOR.SYS\r\n2400\r\nP\\Q.SCR\r\nP\\Q.BBS\r\n\r\n");

  startAfresh();
  EXPECT_FALSE(run(bbs + "N\r"));
  EXPECT_TRUE(shows(2, 36, "BBS INFO", 9));
  EXPECT_EQ(textAt(6, 19, 20), std::string(20, ' '));  // asked again from an empty field
  EXPECT_EQ(cursorOf(screen()), std::pair(6, 19));
}

TEST_F(SetupRun, CreatingTheConfigurationFile) {
  EXPECT_FALSE(run(kAnyKey + "1\r" + kBbsAnswers + "y\r"));
  EXPECT_TRUE(shows(10, 32, "CREATING", 15));
  EXPECT_TRUE(shows(10, 41, "SKAMP.CFG", 9));
  EXPECT_TRUE(shows(12, 32, "One moment please", 10));
  EXPECT_TRUE(shows(22, 1, "Press ", 15));
  EXPECT_EQ(file("SKAMP.CFG"), kExampleConfigBytes);
}

TEST_F(SetupRun, RedoFromStart) {
  EXPECT_FALSE(run(kAnyKey + "1\rThe, Quarry\r"));
  EXPECT_TRUE(shows(6, 19, "The, Quarry", 9));
  EXPECT_TRUE(shows(8, 1, "Redo from start", 9));
  EXPECT_EQ(textAt(7, 1, 80), std::string(80, ' '));
  EXPECT_EQ(cursorOf(screen()), std::pair(9, 1));
  EXPECT_EQ(screen().bellCount(), 0);

  startAfresh();
  EXPECT_FALSE(run(kAnyKey + "1\rThe, Quarry\rThe Quarry,\r\"The, Quarry\"\r"));
  EXPECT_TRUE(shows(11, 1, "Redo from start", 9));  // the second refusal, below the first
  EXPECT_TRUE(shows(12, 1, "\"The, Quarry\"", 9));
  EXPECT_EQ(ctx_->answers.bbsName, "The, Quarry");
  EXPECT_TRUE(shows(8, 5, "SYSOP'S FIRST NAME", 10));
}

TEST_F(SetupRun, BackspaceEditsTheAnswer) {
  EXPECT_FALSE(run(kAnyKey + "1\rQuarxx\b\bry\rAnn\x7f\x7fnn\r"));
  EXPECT_EQ(ctx_->answers.bbsName, "Quarry");
  EXPECT_EQ(ctx_->answers.sysopFirstName, "Ann");
  EXPECT_EQ(textAt(6, 19, 10), "Quarry    ");
  EXPECT_EQ(textAt(8, 29, 5), "Ann  ");
}

TEST_F(SetupRun, LongAnswerWrapsAndIsKeptWhole) {
  std::string name(90, 'N');
  EXPECT_FALSE(run(kAnyKey + "1\r" + name + "\b\r"));
  EXPECT_EQ(ctx_->answers.bbsName, std::string(89, 'N'));
  EXPECT_EQ(textAt(6, 19, 62), std::string(62, 'N'));
  EXPECT_EQ(textAt(7, 1, 28), std::string(27, 'N') + " ");

  // Backspace back over the wrap: the field's row ends at column 80.
  startAfresh();
  EXPECT_FALSE(run(kAnyKey + "1\r" + std::string(63, 'N') + "\b\bZ\r"));
  EXPECT_EQ(ctx_->answers.bbsName, std::string(61, 'N') + "Z");
  EXPECT_EQ(textAt(6, 79, 2), "NZ");
  EXPECT_EQ(textAt(7, 1, 80), std::string(80, ' '));
  EXPECT_TRUE(shows(8, 5, "SYSOP'S FIRST NAME", 10));
}

TEST_F(SetupRun, BatchQuestions) {
  EXPECT_FALSE(run(kAnyKey + "3\r" + kBbsAnswers + "Y\r" + kAnyKey + "Y\r3\rc\rw\rc\rw\r"));
  EXPECT_TRUE(showsField(6, "DOES YOUR SYSTEM USE DOORxx.BAT (Y/N)", 43, "Y"));
  EXPECT_TRUE(showsField(8, "WHAT NUMBER WILL THIS DOOR USE", 36, "3"));
  EXPECT_TRUE(showsField(10, "ENTER THE DRIVE FOR SKAMP.EXE", 38, "c"));
  EXPECT_TRUE(shows(12, 5, "ENTER THE PATH TO SKAMP.EXE", 10));
  EXPECT_TRUE(showsField(13, "(Ex: WILDCAT\\DOORS\\SKAMP)", 32, "w"));
  EXPECT_TRUE(showsField(15, "ENTER THE DRIVE FOR THE BBS PROGRAM", 41, "c"));
  EXPECT_TRUE(shows(17, 5, "ENTER PATH TO THE BBS PROGRAM", 10));
  EXPECT_TRUE(showsField(18, "(Ex: WILDCAT)", 19, "w"));
  EXPECT_TRUE(shows(20, 5, "ENTER THE COMMAND TO CALL BBS", 10));
  EXPECT_TRUE(showsField(21, "(EX: CAT for Wildcat)", 27));
  EXPECT_EQ(cursorOf(screen()), std::pair(21, 32));
}

TEST_F(SetupRun, BatchSummaryByBoard) {
  struct Case {
    const char* choice;
    const char* command;  // typed for Other only
    const char* shown;
  } cases[] = {{"1", "", "CAT"}, {"2", "", ""}, {"3", "bbs\r", "BBS"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.choice);
    startAfresh();
    EXPECT_FALSE(run(kAnyKey + c.choice + "\r" + kBbsAnswers + "Y\r" + kAnyKey +
                     "n\r7\rd\rdoors\\skamp\re\rbbs\r" + c.command));
    EXPECT_TRUE(shows(2, 27, "INFORMATION FOR LIVE7.BAT", 9));
    EXPECT_TRUE(shows(3, 27, std::string(26, '\xCD'), 15));
    EXPECT_TRUE(showsField(6, "PATH TO SKAMP.EXE", 26, "D:\\DOORS\\SKAMP"));
    EXPECT_TRUE(showsField(8, "PATH TO THE BBS PROGRAM", 29, "E:\\BBS"));
    EXPECT_TRUE(showsField(10, "COMMAND TO CALL THE BBS PROGRAM", 37));
    EXPECT_EQ(textAt(10, 42, 4), common::padRight(c.shown, 4));
    EXPECT_TRUE(shows(12, 5, "ARE THESE CORRECT (Y/N)?", 15));
    EXPECT_EQ(screen().cursorCol(), 30);
    EXPECT_FALSE(exists("LIVE7.BAT"));
  }
}

TEST_F(SetupRun, SecondConfirmation) {
  const std::string upToBatch = kAnyKey + "2\r" + kBbsAnswers + "y\r" + kAnyKey;
  EXPECT_FALSE(run(upToBatch + "Y\r1\rc\rd\rc\rw\rx\r"));
  EXPECT_EQ(screen().bellCount(), 1);
  EXPECT_TRUE(shows(12, 5, "ARE THESE CORRECT (Y/N)?", 15));
  EXPECT_EQ(textAt(12, 29, 26), std::string(26, ' '));

  // N asks the batch questions again and writes only the second set.
  startAfresh();
  EXPECT_FALSE(run(upToBatch + "Y\r1\rc\rd\rc\rw\rN\rn\r2\rc\rd\rc\rw\ry\r"));
  EXPECT_EQ(file("SKAMP.CFG").substr(0, 3), "2\r\n");
  EXPECT_FALSE(exists("DOOR1.BAT"));
  EXPECT_EQ(file("LIVE2.BAT"), "ECHO OFF\r\nC:\r\nCD\\D\r\nSKAMP SKAMP.CFG\r\nC:\r\nCD\\W\r\n\r\n");
  EXPECT_TRUE(shows(10, 31, "CREATING", 15));
  EXPECT_TRUE(shows(10, 40, "LIVE2.BAT", 9));
  EXPECT_TRUE(shows(12, 32, "One moment please", 10));
}

TEST_F(SetupRun, OtherPrefixNamesEveryScreen) {
  const std::string keys = kAnyKey + "1\r" + kBbsAnswers + "y\r" + kAnyKey + "NO\r5\rc\rd\rc\rw\r";
  EXPECT_FALSE(run(keys));
  EXPECT_TRUE(shows(2, 27, "INFORMATION FOR NO5.BAT", 9));
  startAfresh();
  EXPECT_FALSE(run(keys + "y\r"));
  EXPECT_TRUE(shows(10, 40, "NO5.BAT", 9));
  EXPECT_TRUE(exists("NO5.BAT"));
  startAfresh();
  EXPECT_FALSE(run(keys + "y\r" + kAnyKey));
  EXPECT_TRUE(shows(6, 5, "Set up of SKAMP.CFG and NO5.BAT files is complete.  You must", 10));
}

TEST_F(SetupRun, CompletionScreenForLive7) {
  EXPECT_FALSE(
      run(kAnyKey + "1\r" + kBbsAnswers + "y\r" + kAnyKey + "n\r7\rc\rd\rc\rw\ry\r" + kAnyKey));
  EXPECT_TRUE(shows(6, 5, "Set up of SKAMP.CFG and LIVE7.BAT files is complete.  You must", 10));
  EXPECT_TRUE(shows(7, 5, "now move the file LIVE7.BAT to the same directory as Wildcat and", 10));
  EXPECT_TRUE(shows(8, 5, "move the file SKAMP.CFG into the same directory as SKAMP.EXE.", 10));
  EXPECT_TRUE(
      shows(10, 5, "Please note that if you are using a BBS OTHER THAN Wildcat, you may have", 15));
  EXPECT_TRUE(shows(11, 5, "to make some minor, cosmetic changes to LIVE7.BAT, in order for", 15));
  EXPECT_TRUE(shows(12, 5, "it to work properly with your BBS.", 15));
  EXPECT_TRUE(shows(22, 1, "Press ", 15));
  EXPECT_TRUE(exists("LIVE7.BAT"));
}

TEST_F(SetupRun, ClosingScreen) {
  EXPECT_FALSE(run(kAnyKey + "1\r" + kBbsAnswers + "y\r" + kAnyKey + kBatchAnswers + "y\r" +
                   kAnyKey + kAnyKey));
  const std::string b(1, '\xDB'), lower(1, '\xDC'), upper(1, '\xDF');
  EXPECT_TRUE(shows(5, 33, b + std::string(13, ' ') + b, 9));
  EXPECT_TRUE(shows(6, 33, b + std::string(13, ' ') + b, 9));
  EXPECT_TRUE(shows(7, 34, b + std::string(11, ' ') + b, 9));
  EXPECT_TRUE(shows(8, 35, b + std::string(9, ' ') + b, 9));
  EXPECT_TRUE(shows(9, 36, b + std::string(7, ' ') + b, 9));
  EXPECT_TRUE(shows(10, 37, b + lower + lower + " " + lower + lower + b, 9));
  for (int row : {11, 12, 13}) EXPECT_TRUE(shows(row, 39, b + " " + b, 9));
  EXPECT_TRUE(shows(14, 37, lower + upper + "   " + upper + lower, 9));
  EXPECT_TRUE(shows(15, 35, lower + upper + std::string(7, ' ') + upper + lower, 9));
  EXPECT_TRUE(shows(16, 34, std::string(13, '\xDF'), 9));
  EXPECT_TRUE(shows(3, 13, "Thank you for choosing a Vellmar Systems door product!", 15));
  EXPECT_TRUE(shows(18, 5, "Once you've compared us to the competition...", 15));
  EXPECT_TRUE(shows(19, 5, "The choice becomes ", 15));
  EXPECT_TRUE(shows(19, 24, "VELLMAR", 9));
  EXPECT_TRUE(shows(19, 32, "clear!  Vellmar Systems International!", 15));
  EXPECT_TRUE(shows(22, 1, "Press any key to continue...", 31, 1));
  EXPECT_EQ(screen().foreground(), 3);
  EXPECT_EQ(screen().background(), 0);
  EXPECT_EQ(screen().cell(22, 29).bg, 0);
}

TEST_F(SetupRun, UnwritableConfigurationStopsNamingTheFile) {
  ctx_->directory = (dir_ / "missing").string();
  type(kAnyKey + "1\r" + kBbsAnswers + "y\r" + kAnyKey + kBatchAnswers + "y\r");
  try {
    runSetup(*ctx_);
    FAIL() << "the dialogue went on without SKAMP.CFG";
  } catch (const SetupStop& stop) {
    EXPECT_NE(std::string(stop.what()).find("SKAMP.CFG"), std::string::npos) << stop.what();
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ / "missing"));
  EXPECT_FALSE(exists("DOOR3.BAT"));
}

TEST_F(SetupRun, UnwritableBatchFileStopsAfterTheConfiguration) {
  type(kAnyKey + "1\r" + kBbsAnswers + "y\r" + kAnyKey + "no/such\r3\rc\rd\rc\rw\ry\r" + kAnyKey);
  try {
    runSetup(*ctx_);
    FAIL() << "the dialogue went on without the batch file";
  } catch (const SetupStop& stop) {
    EXPECT_NE(std::string(stop.what()).find("no/such3.BAT"), std::string::npos) << stop.what();
  }
  EXPECT_EQ(file("SKAMP.CFG"), kExampleConfigBytes);
}

TEST(DoorConfigFromAnswers, UpperCasesOnlyThePaths) {
  SetupAnswers a;
  a.bbsKind = BbsKind::Other;
  a.bbsType = "2";
  a.bbsName = "the quarry";
  a.sysopFirstName = "ann";
  a.sysopLastName = "lee";
  a.dropFileDir = "";
  a.lockedSpeed = "19200";
  a.bulletinDir = "d:\\bull\\";
  a.bulletinName = "b12";
  common::DoorConfig c = doorConfigFromAnswers(a);
  EXPECT_EQ(c.bbsName, "the quarry");
  EXPECT_EQ(c.sysopFirstName, "ann");
  EXPECT_EQ(c.dropFilePath, "\\DOOR.SYS");
  EXPECT_EQ(c.lockedSpeed, "19200");
  EXPECT_EQ(c.colourBulletinPath, "D:\\BULL\\\\B12.SCR");
  EXPECT_EQ(c.plainBulletinPath, "D:\\BULL\\\\B12.BBS");
}

}  // namespace
}  // namespace setup
