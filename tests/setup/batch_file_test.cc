// The door batch file: the exact bytes for each kind of board, and the file it lands in.
#include "setup/batch_file.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/failure.h"
#include "tests/support/temp_dir.h"

namespace setup {
namespace {

SetupAnswers wildcat1Door3() {
  SetupAnswers a;
  a.bbsKind = BbsKind::Wildcat1;
  a.bbsType = '1';
  a.batchPrefix = "DOOR";
  a.doorNumber = '3';
  a.doorDrive = 'c';
  a.doorDir = "wildcat\\doors\\skamp";
  a.bbsDrive = 'c';
  a.bbsDir = "wildcat";
  a.bbsCommand = "CAT";
  return a;
}

TEST(BatchFileText, Cases) {
  struct Case {
    const char* what;
    SetupAnswers answers;
    std::string bytes;
  } cases[] = {
      {"Wildcat 1.xx example", wildcat1Door3(),
       "ECHO OFF\r\nC:\r\nCD\\WILDCAT\\DOORS\\SKAMP\r\nSKAMP SKAMP.CFG\r\nC:\r\nCD\\WILDCAT\r\n"
       "CAT\r\n"},
      {"Wildcat 3.xx ends in an empty line",
       [] {
         SetupAnswers a = wildcat1Door3();
         a.bbsKind = BbsKind::Wildcat3;
         a.bbsCommand = "";
         return a;
       }(),
       "ECHO OFF\r\nC:\r\nCD\\WILDCAT\\DOORS\\SKAMP\r\nSKAMP "
       "SKAMP.CFG\r\nC:\r\nCD\\WILDCAT\r\n\r\n"},
      {"Other with its own command, upper-cased",
       [] {
         SetupAnswers a = wildcat1Door3();
         a.bbsKind = BbsKind::Other;
         a.doorDrive = 'd';
         a.doorDir = "pcb\\doors";
         a.bbsDrive = 'e';
         a.bbsDir = "pcb";
         a.bbsCommand = "bbs";
         return a;
       }(),
       "ECHO OFF\r\nD:\r\nCD\\PCB\\DOORS\r\nSKAMP SKAMP.CFG\r\nE:\r\nCD\\PCB\r\nBBS\r\n"},
      {"empty drives and paths",
       [] {
         SetupAnswers a = wildcat1Door3();
         a.doorDrive = a.doorDir = a.bbsDrive = a.bbsDir = "";
         return a;
       }(),
       "ECHO OFF\r\n:\r\nCD\\\r\nSKAMP SKAMP.CFG\r\n:\r\nCD\\\r\nCAT\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(batchFileText(c.answers), c.bytes) << c.what;
}

class BatchFileWrite : public ::testing::Test {
 protected:
  test_support::TempDir dir_{"skamp_bat_"};
};

TEST_F(BatchFileWrite, NamedAfterPrefixAndNumber) {
  SetupAnswers a = wildcat1Door3();
  writeBatchFile(a, dir_.path().string());
  EXPECT_EQ(dir_.read("DOOR3.BAT"), batchFileText(a));

  a.batchPrefix = "LIVE";
  a.doorNumber = '7';
  a.bbsCommand = "";
  dir_.write("LIVE7.BAT", "an older, longer batch file that must be replaced whole\r\n");
  writeBatchFile(a, dir_.path().string());
  EXPECT_EQ(dir_.read("LIVE7.BAT"), batchFileText(a));
  EXPECT_TRUE(dir_.has("DOOR3.BAT"));
}

TEST_F(BatchFileWrite, UnwritableNameThrows) {
  SetupAnswers a = wildcat1Door3();
  a.batchPrefix = "NO/SUCH/DIR";
  EXPECT_THROW(writeBatchFile(a, dir_.path().string()), platform::PlatformError);
}

}  // namespace
}  // namespace setup
