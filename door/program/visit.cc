// The visit. Start-up has filled the session and opened the line; from here the caller sees the
// opening screens, gets their account for the month, and uses the menu until they quit or play
// a game, after which the result is saved, the scores offered and the bulletins rewritten.
#include "door/program/visit.h"

#include <exception>

#include "common/door_config.h"
#include "door/foundation/exits.h"
#include "door/foundation/operator_notice.h"
#include "door/game/game.h"
#include "door/game/game_screens.h"
#include "door/program/error_trap.h"
#include "door/program/startup.h"
#include "door/scores/accounts.h"
#include "door/scores/score_file.h"
#include "door/scores/score_screens.h"
#include "door/screens/instructions.h"
#include "door/screens/menu.h"
#include "door/screens/opening.h"
#include "door/terminal/output.h"

namespace door {

int runDoor(DoorSession& s, const std::string& argument) {
  // The trap's own messages may end the visit by another exit (the time limit during
  // start-up, a caller gone): the status still says it failed.
  auto status = [&] {
    if (argument.empty()) return kExitInvalidCommandLine;
    return s.errorTrapped ? kExitFailure : kExitVisitEnded;
  };
  try {
    try {
      startSession(s, argument);
      warnOfSharedDirectory(s);
      runVisit(s);
    } catch (const DoorFailure& failure) {
      errorTrap(s, failure);
    } catch (const platform::PlatformError& error) {
      errorTrap(s,
                DoorFailure{errorNumberFor(error.kind), kLocationNone, error.doing, error.reason});
    } catch (const std::exception& error) {
      errorTrap(s, DoorFailure{kInternalError, kLocationNone, "", error.what()});
    }
  } catch (const DoorEnd&) {
    return status();
  } catch (...) {
    // The trap failed in a way it could not handle itself: still hand the caller back.
    releaseLine(s);
    return kExitFailure;
  }
  return status();
}

ScoreVisit scoreVisit(const DoorSession& s) {
  return ScoreVisit{s.doorDirectory, s.callerName, s.clock->dateText()};
}

void runVisit(DoorSession& s) {
  showOpeningScreens(s);
  s.scores = loadScores(scoreVisit(s));
  if (s.commandLine != "LOCAL") {
    atLocation(kLocationConfigLines, [&] { common::loadBulletinPaths(s.commandLine, s.config); });
  }
  settleAccount(s);
  runMainMenu(s);
}

void runMainMenu(DoorSession& s) {
  for (;;) {
    switch (mainMenu(s)) {
      case MenuChoice::Play:
        playGame(s);
        finishGame(s);
        return;
      case MenuChoice::Scores:
        showScores(s);
        break;
      case MenuChoice::Instructions:
        showInstructions(s);
        break;
      case MenuChoice::Quit:
        if (confirmQuit(s)) {
          closeDoor(s);
          return;
        }
        break;
    }
  }
}

void finishGame(DoorSession& s) {
  clearScreen(s);
  ScoreSave save;
  save.visit = scoreVisit(s);
  save.balance = s.accountBalance;
  save.visitTable = s.scores;
  save.waits = s.scoreWaits;
  save.tellWaiting = [&] { showSavingLine(s); };
  save.tellUnsynced = [&](const platform::PlatformError& failure) { tellIfUnsynced(s, failure); };
  s.scores = saveScores(save);
  if (askSeeScores(s)) showScores(s);
  finishVisit(s);
  closeDoor(s);
}

void closeDoor(DoorSession& s) {
  closingPage(s);
  sendLine(s);
  print(s, {{"\xAE ", Colour::BrightWhite},
            {"Closing Door and Returning to ", Colour::LightBlue},
            {"BBS", Colour::LightRed},
            {" ....", Colour::LightBlue},
            {" \xAF", Colour::BrightWhite}});
  sendLine(s);
  releaseLine(s);
  s.visitClosed = true;
}

}  // namespace door
