// The set-up dialogue's steps. Every text stands at a fixed place in a fixed colour; answers
// land in ctx.answers and are only written out once the sysop confirms them.
#include "setup/dialogue.h"

#include "common/text.h"
#include "platform/failure.h"
#include "setup/batch_file.h"
#include "setup/closing_screens.h"

namespace setup {

namespace {

constexpr int kBlue = 1, kLightBlue = 9, kLightGreen = 10, kLightCyan = 11, kLightRed = 12,
              kBrightWhite = 15;
// Joins answered directories to file names in both the summaries and SKAMP.CFG, so the path shown
// is the path written.
const std::string kSeparator = "\\";
const std::string kArrow = "===>";

// Builds the box lines and underlines from byte values; a count of 1 gives a single character.
std::string repeat(int count, unsigned char ch) {
  return std::string(count, static_cast<char>(ch));
}

// A question: label, optional example on the row below, arrow and field on the example's row.
std::string ask(SetupContext& ctx, int row, const std::string& label, const std::string& example,
                int arrowCol, int fieldCol) {
  printLine(ctx, row, 5, kLightGreen, label);
  // Without an example the field sits on the label's row; with one, the arrow and field move one
  // row down. For example, row 12 with an example reads on row 13, with the arrow at column 22 and
  // the field at 27. The field is always five columns after the arrow: four for "===>" and one
  // blank.
  int fieldRow = row;
  if (!example.empty()) {
    fieldRow = row + 1;
    printAt(ctx, fieldRow, 5, kLightGreen, example);
  }
  printAt(ctx, fieldRow, arrowCol, kBrightWhite, kArrow);
  return askAt(ctx, fieldRow, fieldCol, kLightBlue);
}

// A summary row: label, arrow and the value.
void showValue(SetupContext& ctx, int row, const std::string& label, int arrowCol, int valueCol,
               const std::string& value) {
  printLine(ctx, row, 5, kLightGreen, label);
  printLine(ctx, row, arrowCol, kBrightWhite, kArrow);
  printLine(ctx, row, valueCol, kLightBlue, value);
}

void showBbsInfoHeading(SetupContext& ctx) {
  printLine(ctx, 2, 36, kLightBlue, "BBS INFO");
  printLine(ctx, 3, 36, kBrightWhite, repeat(8, 205));
}

// Only the first kind reads CALLINFO.BBS. Wildcat3 and Other both use DOOR.SYS.
std::string dropFileName(BbsKind kind) {
  return kind == BbsKind::Wildcat1 ? "CALLINFO.BBS" : "DOOR.SYS";
}

std::string batchFileName(const SetupAnswers& a) {
  return batchName(a) + ".BAT";
}

// A file the program cannot write ends it, naming the file and the reason.
[[noreturn]] void stopOnWriteFailure(const std::string& file, const platform::PlatformError& e) {
  // Turning the failure into SetupStop lets main report it on stderr and exit with status 1. The
  // message keeps the platform's reason.
  throw SetupStop("cannot write " + file + ": " + e.what());
}

}  // namespace

void showTitle(SetupContext& ctx) {
  clearScreen(ctx);
  printLine(ctx, 11, 1, kLightBlue,
            common::centreText("Set-up Program for ScamperQuarryChaser door game."));
  printLine(ctx, 13, 1, kBrightWhite,
            common::centreText("Used to create SKAMP.CFG and DOORxx or LIVExx.BAT files"));
  waitAnyKey(ctx);
}

// Each pass clears the screen and redraws the whole menu, so a refused choice starts again from a
// clean box.
void askBbsKind(SetupContext& ctx) {
  for (;;) {
    clearScreen(ctx);
    printLine(ctx, 8, 22, kBlue, repeat(1, 201) + repeat(34, 205) + repeat(1, 187));
    printLine(ctx, 9, 22, kBlue, repeat(1, 186) + repeat(34, ' ') + repeat(1, 186));
    printLine(ctx, 10, 22, kBlue,
              repeat(1, 204) + repeat(3, 205) + repeat(1, 209) + repeat(30, 205) + repeat(1, 185));
    for (int row : {11, 13, 15})
      printLine(
          ctx, row, 22, kBlue,
          repeat(1, 186) + repeat(3, ' ') + repeat(1, 179) + repeat(30, ' ') + repeat(1, 186));
    for (int row : {12, 14})
      printLine(
          ctx, row, 22, kBlue,
          repeat(1, 199) + repeat(3, 196) + repeat(1, 197) + repeat(30, 196) + repeat(1, 182));
    printLine(ctx, 16, 22, kBlue,
              repeat(1, 200) + repeat(3, 205) + repeat(1, 207) + repeat(30, 205) + repeat(1, 188));

    printLine(ctx, 9, 32, kLightGreen, "BBS CONFIGURATION");
    printLine(ctx, 11, 24, kLightRed, "1");
    printLine(ctx, 13, 24, kLightRed, "2");
    printLine(ctx, 15, 24, kLightRed, "3");
    printLine(ctx, 11, 28, kLightCyan, "Wildcat Version 1.xx or 2.xx");
    printLine(ctx, 13, 28, kLightCyan, "Wildcat Version 3.xx");
    printLine(ctx, 15, 28, kLightCyan, "Other BBS Than Wildcat");
    printAt(ctx, 18, 30, kBrightWhite, "Enter Your Choice: ");
    std::string choice = askAt(ctx, 18, 49, kLightRed);

    SetupAnswers& a = ctx.answers;
    if (choice == "1") {
      a.bbsKind = BbsKind::Wildcat1;
      a.bbsType = "1";
      return;
    }
    // Choices "2" and "3" both store bbsType "2", so SKAMP.CFG cannot tell them apart. The kind
    // itself still steers the drop-file name, the examples and the BBS command.
    if (choice == "2" || choice == "3") {
      a.bbsKind = choice == "2" ? BbsKind::Wildcat3 : BbsKind::Other;
      a.bbsType = "2";
      return;
    }
    // Anything other than exactly "1", "2" or "3" only rings the bell, and the loop redraws the
    // menu.
    soundBell(ctx);
  }
}

void askBbsInfo(SetupContext& ctx) {
  SetupAnswers& a = ctx.answers;
  clearScreen(ctx);
  showBbsInfoHeading(ctx);
  a.bbsName = ask(ctx, 6, "BBS NAME", "", 14, 19);
  a.sysopFirstName = ask(ctx, 8, "SYSOP'S FIRST NAME", "", 24, 29);
  a.sysopLastName = ask(ctx, 10, "SYSOP'S LAST NAME", "", 23, 28);
  // The label and example depend on bbsKind, so askBbsKind must run before this step.
  std::string dropLabel =
      a.bbsKind == BbsKind::Wildcat1 ? "PATH TO CALLINFO.BBS" : "PATH TO DOOR.SYS";
  std::string dropExample =
      "(Ex: D:" + kSeparator + (a.bbsKind == BbsKind::Other ? "PCBOARD)" : "WILDCAT)");
  a.dropFileDir = ask(ctx, 12, dropLabel, dropExample, 22, 27);

  // Accepts Y or N in either case. Y asks for the speed on row 17. N stores the text "NO", which
  // the summary and SKAMP.CFG show unchanged. Any other answer rings the bell and asks again on
  // row 15.
  for (;;) {
    std::string locked = ask(ctx, 15, "LOCKED DTE (Y/N)", "", 22, 27);
    if (locked == "Y" || locked == "y") {
      a.lockedSpeed = ask(ctx, 17, "BAUD RATE TO LOCK AT", "", 26, 31);
      break;
    }
    if (locked == "N" || locked == "n") {
      a.lockedSpeed = "NO";
      break;
    }
    soundBell(ctx);
  }

  // The bulletin question reuses row 17. Without this blanking, a speed question from a Y answer
  // would stay visible beside it.
  printLine(ctx, 17, 5, kLightGreen, repeat(70, ' '));  // the speed question goes
  a.bulletinDir = ask(ctx, 17, "PATH TO BULLETINS", "(Ex: D:" + kSeparator + "BULLETIN)", 22, 27);
  a.bulletinName = ask(ctx, 20, "NAME OF BULLETIN", "(Ex: BULL12)", 18, 23);
}

// Redraws the question rows with the stored answers. The paths are upper-cased and joined exactly
// as doorConfigFromAnswers joins them, so the summary matches SKAMP.CFG.
void showBbsSummary(SetupContext& ctx) {
  const SetupAnswers& a = ctx.answers;
  clearScreen(ctx);
  showBbsInfoHeading(ctx);
  showValue(ctx, 6, "BBS NAME", 14, 19, a.bbsName);
  showValue(ctx, 8, "SYSOP'S FIRST NAME", 24, 29, a.sysopFirstName);
  showValue(ctx, 10, "SYSOP'S LAST NAME", 23, 28, a.sysopLastName);
  std::string dropPath = common::upperCase(a.dropFileDir) + kSeparator + dropFileName(a.bbsKind);
  if (a.bbsKind == BbsKind::Wildcat1)
    showValue(ctx, 12, "PATH TO CALLINFO.BBS", 26, 31, dropPath);
  else
    showValue(ctx, 12, "PATH TO DOOR.SYS", 22, 27, dropPath);
  showValue(ctx, 14, "LOCKED DTE", 16, 21, a.lockedSpeed);
  showValue(ctx, 16, "PATH TO BULLETINS", 23, 28, common::upperCase(a.bulletinDir));
  showValue(ctx, 18, "NAME OF BULLETINS", 23, 28, common::upperCase(a.bulletinName));
}

// The caller picks the row: 20 under the BBS summary and 12 under the batch summary. The answer is
// upper-cased, so "y" counts as Y. Any other answer rings the bell and blanks 50 columns of the
// row before asking again.
bool confirmAnswers(SetupContext& ctx, int row) {
  for (;;) {
    printAt(ctx, row, 5, kBrightWhite, "ARE THESE CORRECT (Y/N)?");
    std::string answer = common::upperCase(askAt(ctx, row, 30, kLightBlue));
    if (answer == "Y") return true;
    if (answer == "N") return false;
    soundBell(ctx);
    printLine(ctx, row, 5, kLightBlue, repeat(50, ' '));
  }
}

// Joins the answers into SKAMP.CFG's values. For example, drop directory "d:\wildcat" with the
// first kind gives "D:\WILDCAT\CALLINFO.BBS". Bulletin "d:\bulletin" with name "bull12" gives
// "D:\BULLETIN\BULL12.SCR" and "…BULL12.BBS". The names and the locked speed are kept as typed.
common::DoorConfig doorConfigFromAnswers(const SetupAnswers& a) {
  common::DoorConfig config;
  config.bbsType = a.bbsType;
  config.bbsName = a.bbsName;
  config.sysopFirstName = a.sysopFirstName;
  config.sysopLastName = a.sysopLastName;
  config.dropFilePath = common::upperCase(a.dropFileDir) + kSeparator + dropFileName(a.bbsKind);
  config.lockedSpeed = a.lockedSpeed;
  std::string bulletin =
      common::upperCase(a.bulletinDir) + kSeparator + common::upperCase(a.bulletinName);
  config.colourBulletinPath = bulletin + ".SCR";
  config.plainBulletinPath = bulletin + ".BBS";
  return config;
}

void createDoorConfig(SetupContext& ctx) {
  clearScreen(ctx);
  printAt(ctx, 10, 32, kBrightWhite, "CREATING");
  printLine(ctx, 10, 41, kLightBlue, "SKAMP.CFG");
  printLine(ctx, 12, 32, kLightGreen, "One moment please");
  // waitAnyKey is reached only after a successful write, because any PlatformError ends the run
  // here.
  try {
    common::writeDoorConfig(doorConfigFromAnswers(ctx.answers), ctx.directory + "/SKAMP.CFG");
  } catch (const platform::PlatformError& e) {
    stopOnWriteFailure("SKAMP.CFG", e);
  }
  waitAnyKey(ctx);
}

void askBatchInfo(SetupContext& ctx) {
  SetupAnswers& a = ctx.answers;
  clearScreen(ctx);
  std::string prefix = ask(ctx, 6, "DOES YOUR SYSTEM USE DOORxx.BAT (Y/N)", "", 43, 48);
  // Y gives DOOR and N gives LIVE, in either case. Any other answer becomes the prefix as typed,
  // so "ext" with door number "7" names the file "ext7.BAT".
  a.batchPrefix = common::equalsIgnoringCase(prefix, "Y")   ? "DOOR"
                  : common::equalsIgnoringCase(prefix, "N") ? "LIVE"
                                                            : prefix;
  a.doorNumber = ask(ctx, 8, "WHAT NUMBER WILL THIS DOOR USE", "", 36, 41);
  a.doorDrive = ask(ctx, 10, "ENTER THE DRIVE FOR SKAMP.EXE", "", 38, 43);
  a.doorDir = ask(ctx, 12, "ENTER THE PATH TO SKAMP.EXE",
                  "(Ex: WILDCAT" + kSeparator + "DOORS" + kSeparator + "SKAMP)", 32, 37);
  a.bbsDrive = ask(ctx, 15, "ENTER THE DRIVE FOR THE BBS PROGRAM", "", 41, 46);
  a.bbsDir = ask(ctx, 17, "ENTER PATH TO THE BBS PROGRAM", "(Ex: WILDCAT)", 19, 24);
  // Sets the batch file's last line: CAT for the first kind, an empty command for Wildcat3, and a
  // typed command for Other.
  switch (a.bbsKind) {
    case BbsKind::Wildcat1:
      a.bbsCommand = "CAT";
      break;
    case BbsKind::Wildcat3:
      a.bbsCommand = "";
      break;
    case BbsKind::Other:
      a.bbsCommand = ask(ctx, 20, "ENTER THE COMMAND TO CALL BBS", "(EX: CAT for Wildcat)", 27, 32);
      break;
  }
}

void showBatchSummary(SetupContext& ctx) {
  const SetupAnswers& a = ctx.answers;
  clearScreen(ctx);
  // The title uses the prefix and number just answered, so a corrected answer shows up here on the
  // next pass.
  printLine(ctx, 2, 27, kLightBlue, "INFORMATION FOR " + batchFileName(a));
  printLine(ctx, 3, 27, kBrightWhite, repeat(26, 205));
  // Drive, colon, separator and directory are upper-cased, so "c" and "skamp" show as "C:\SKAMP".
  showValue(ctx, 6, "PATH TO SKAMP.EXE", 26, 31,
            common::upperCase(a.doorDrive) + ":" + kSeparator + common::upperCase(a.doorDir));
  showValue(ctx, 8, "PATH TO THE BBS PROGRAM", 29, 34,
            common::upperCase(a.bbsDrive) + ":" + kSeparator + common::upperCase(a.bbsDir));
  showValue(ctx, 10, "COMMAND TO CALL THE BBS PROGRAM", 37, 42, common::upperCase(a.bbsCommand));
}

void createBatchFile(SetupContext& ctx) {
  // The name is taken before writing, so a failure message names the file that could not be
  // written.
  std::string name = batchFileName(ctx.answers);
  clearScreen(ctx);
  printAt(ctx, 10, 31, kBrightWhite, "CREATING");
  printLine(ctx, 10, 40, kLightBlue, name);
  printLine(ctx, 12, 32, kLightGreen, "One moment please");
  try {
    writeBatchFile(ctx.answers, ctx.directory);
  } catch (const platform::PlatformError& e) {
    stopOnWriteFailure(name, e);
  }
  waitAnyKey(ctx);
}

void runSetup(SetupContext& ctx) {
  showTitle(ctx);
  // The kind is asked only once. Answering N at a confirmation repeats the questions but never
  // returns to the menu.
  askBbsKind(ctx);
  do {
    askBbsInfo(ctx);
    showBbsSummary(ctx);
  } while (!confirmAnswers(ctx, 20));
  // SKAMP.CFG is written before the batch questions start. A later stop therefore leaves SKAMP.CFG
  // in place with no batch file.
  createDoorConfig(ctx);
  do {
    askBatchInfo(ctx);
    showBatchSummary(ctx);
  } while (!confirmAnswers(ctx, 12));
  createBatchFile(ctx);
  showCompletion(ctx);
  showClosing(ctx);
}

}  // namespace setup
