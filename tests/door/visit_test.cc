// Whole visits of a caller, as the board starts the door: the opening screens, the notice, the
// menu, a short game quit with Q, the score list, the bulletins and the goodbye; and a visit
// that leaves from the menu without touching the score file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/door/door_harness.h"
#include "tests/support/received.h"

namespace door {
namespace {

using test_support::expectInOrder;
using testing::DoorHarness;
using testing::VisitOptions;

TEST(Visit, AShortGameQuitWithQThenTheScoresAndTheGoodbye) {
  DoorHarness h;
  VisitOptions o;
  o.withBulletins = true;
  h.writeVisitFiles(o);  // the score file as delivered: an empty table
  // Logo, title, notice, play, quit the game, see the scores, the list, the farewell.
  h.caller.type("\r\r\r1\rQ\rY\r\r\r");
  h.runProgram();

  const std::string row = std::string(9, ' ') + "Ann Caller" + std::string(15, ' ') + "$0" +
                          std::string(18, ' ') + "03-14-1991";
  const std::string seen = h.caller.received();
  expectInOrder(seen, {
                          "Vellmar Systems International and The Quarry Presents...",
                          "\x1b[8;1H",
                          "SCAMPERQUARRYCHASER!",
                          "A door game for Wildcat Version 3.0 & Other BBS'",
                          "Since your account balance was zero, one of two things has",
                          "Enter your selection ==> ",
                          "Q\r\n",
                          "Game complete.  Do you wish to see the scores (",
                          "Y\r\n",
                          "ScamperQuarryChaser! Scores",
                          row + "\r\n",
                          "\x1b[20;1H",
                          "Returning to \x1b[1;34;40m\xAE\x1b[1;32;40mThe Quarry",
                          "Closing Door and Returning to ",
                      });
  EXPECT_EQ(h.readFile("SKAMP.SCO"), "\"\",0\r\n\"Ann Caller\",0,\"03-14-1991\"\r\n");
  EXPECT_NE(h.readFile("BULL.SCR").find("\x1b[37;40m" + row + "\r\n\r\n"), std::string::npos);
  EXPECT_NE(h.readFile("BULL.BBS").find(row + "\r\n\r\n"), std::string::npos);
  EXPECT_FALSE(h.fileExists("DPERR.LOG"));
  EXPECT_NE(testing::screenRow(h.s, 14).find("Press [ENTER] to continue..."), std::string::npos);
}

TEST(Visit, LeavingFromTheMenuLeavesTheScoreFileAsItWas) {
  DoorHarness h;
  const std::string february = "\"Old\",7\r\n\"Ann Caller\",5000,\"02-27-1991\"\r\n";
  h.writeFile("SKAMP.SCO", february);
  VisitOptions o;
  o.withBulletins = true;
  h.writeVisitFiles(o);
  h.caller.type("\r\r\r4\rY\r");
  h.runProgram();
  expectInOrder(h.caller.received(), {"Since your account balance was zero",
                                      "Do you really want to quit ", "Closing Door"});
  EXPECT_EQ(h.readFile("SKAMP.SCO"), february);
  EXPECT_FALSE(h.fileExists("BULL.SCR"));
  EXPECT_FALSE(h.fileExists("DPERR.LOG"));
}

}  // namespace
}  // namespace door
