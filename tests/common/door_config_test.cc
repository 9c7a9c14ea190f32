// SKAMP.CFG as written by the set-up program and as read back by the door: the exact bytes,
// files of different lengths and line ends, and the failures the door's trap reports.
#include "common/door_config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/failure.h"
#include "tests/support/example_files.h"
#include "tests/support/temp_dir.h"

namespace common {
namespace {

class DoorConfigFile : public ::testing::Test {
 protected:
  std::string path(const std::string& name = "SKAMP.CFG") const { return dir_.file(name); }
  void put(const std::string& bytes, const std::string& name = "SKAMP.CFG") const {
    dir_.write(name, bytes);
  }
  std::string get(const std::string& name = "SKAMP.CFG") const { return dir_.read(name); }

  test_support::TempDir dir_{"skamp_cfg_"};
};

// The same values that doorConfigFromAnswers gives for the first BBS kind, with drop directory
// D:\WILDCAT and bulletin D:\BULLETIN\BULL12.
DoorConfig exampleConfig() {
  DoorConfig c;
  c.bbsType = "1";
  c.bbsName = "The Quarry";
  c.sysopFirstName = "Ann";
  c.sysopLastName = "Lee";
  c.dropFilePath = "D:\\WILDCAT\\CALLINFO.BBS";
  c.lockedSpeed = "NO";
  c.colourBulletinPath = "D:\\BULLETIN\\BULL12.SCR";
  c.plainBulletinPath = "D:\\BULLETIN\\BULL12.BBS";
  return c;
}

using test_support::kExampleConfigBytes;

TEST(DoorConfigText, ExampleByteForByte) {
  std::string text = doorConfigText(exampleConfig());
  EXPECT_EQ(text, kExampleConfigBytes);
  ASSERT_GE(text.size(), 4u);
  // The text must end in two CR LF pairs: the end of the eighth value and a ninth, empty line.
  EXPECT_EQ(text.substr(text.size() - 4), "\r\n\r\n");
}

TEST(DoorConfigText, EmptyFieldsStillGiveNineLines) {
  // All fields empty still gives nine CR LF pairs, so the number of lines never depends on the
  // values.
  EXPECT_EQ(doorConfigText(DoorConfig{}), "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
}

TEST_F(DoorConfigFile, WriteCreatesAndReplaces) {
  // The old contents are longer than the new, so any bytes left past the new text would break the
  // equality check below.
  put("old contents that are longer than the new ones, much longer, really very long\r\n");
  writeDoorConfig(exampleConfig(), path());
  EXPECT_EQ(get(), kExampleConfigBytes);
  DoorConfig other = exampleConfig();
  other.bbsName = "second";
  writeDoorConfig(other, path());
  EXPECT_NE(get().find("second\r\n"), std::string::npos);
}

// The NOWHERE subdirectory does not exist. Writing does not create it and reports the failure as a
// PlatformError.
TEST_F(DoorConfigFile, WriteIntoMissingDirectoryFails) {
  EXPECT_THROW(writeDoorConfig(exampleConfig(), path("NOWHERE/SKAMP.CFG")),
               platform::PlatformError);
}

// loadDoorConfig reads only the first six values and leaves both bulletin paths alone. The
// "untouched" colour path survives and the plain path stays empty until loadBulletinPaths fills
// both.
TEST_F(DoorConfigFile, RoundTripThroughTheDoorsReadings) {
  writeDoorConfig(exampleConfig(), path());
  DoorConfig read;
  read.colourBulletinPath = "untouched";
  loadDoorConfig(path(), read);
  DoorConfig expected = exampleConfig();
  expected.colourBulletinPath = "untouched";
  expected.plainBulletinPath = "";
  EXPECT_EQ(read.bbsType, expected.bbsType);
  EXPECT_EQ(read.bbsName, expected.bbsName);
  EXPECT_EQ(read.sysopFirstName, expected.sysopFirstName);
  EXPECT_EQ(read.sysopLastName, expected.sysopLastName);
  EXPECT_EQ(read.dropFilePath, expected.dropFilePath);
  EXPECT_EQ(read.lockedSpeed, expected.lockedSpeed);
  EXPECT_EQ(read.colourBulletinPath, "untouched");
  EXPECT_EQ(read.plainBulletinPath, "");

  loadBulletinPaths(path(), read);
  EXPECT_EQ(read.colourBulletinPath, "D:\\BULLETIN\\BULL12.SCR");
  EXPECT_EQ(read.plainBulletinPath, "D:\\BULLETIN\\BULL12.BBS");
}

// With six lines, both bulletin paths come back empty; with seven, only the colour path is set.
// LF-only ends and a last line without an end still read. Lines after the eighth are ignored. Only
// values 0, 5, 6 and 7 are compared.
TEST_F(DoorConfigFile, LinesKeptByFileLength) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;  // the first six values, then the bulletin paths
  } cases[] = {
      {"six lines",
       "2\r\nB\r\nF\r\nL\r\n\\DOOR.SYS\r\nNO\r\n",
       {"2", "B", "F", "L", "\\DOOR.SYS", "NO", "", ""}},
      {"seven lines",
       "2\r\nB\r\nF\r\nL\r\nP\r\nNO\r\nC.SCR\r\n",
       {"2", "B", "F", "L", "P", "NO", "C.SCR", ""}},
      {"LF only, last line without end",
       "2\nB\nF\nL\nP\n19200\nC.SCR\nC.BBS",
       {"2", "B", "F", "L", "P", "19200", "C.SCR", "C.BBS"}},
      {"twelve lines, the last ones ignored",
       "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n12\r\n",
       {"1", "2", "3", "4", "5", "6", "7", "8"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    put(c.bytes);
    DoorConfig config;
    loadDoorConfig(path(), config);
    loadBulletinPaths(path(), config);
    EXPECT_EQ(config.bbsType, c.lines[0]);
    EXPECT_EQ(config.lockedSpeed, c.lines[5]);
    EXPECT_EQ(config.colourBulletinPath, c.lines[6]);
    EXPECT_EQ(config.plainBulletinPath, c.lines[7]);
  }
}

TEST_F(DoorConfigFile, NameResolvedLikeDos) {
  // The file is stored lower-case but opened as SKAMP.CFG, and it is still found.
  put(kExampleConfigBytes, "skamp.cfg");
  DoorConfig config;
  loadDoorConfig(path("SKAMP.CFG"), config);
  EXPECT_EQ(config.bbsName, "The Quarry");
}

TEST_F(DoorConfigFile, ReadingFailures) {
  // A call that throws nothing counts as Other, so a load that wrongly succeeds fails the
  // comparison.
  auto kindOf = [](auto&& call) {
    try {
      call();
    } catch (const platform::PlatformError& e) {
      return e.kind;
    }
    return platform::FailureKind::Other;
  };
  DoorConfig config;
  EXPECT_EQ(kindOf([&] { loadDoorConfig(path("MISSING.CFG"), config); }),
            platform::FailureKind::FileNotFound);
  EXPECT_EQ(kindOf([&] { loadBulletinPaths(path("MISSING.CFG"), config); }),
            platform::FailureKind::FileNotFound);
  // An empty name is reported as BadFileName rather than FileNotFound.
  EXPECT_EQ(kindOf([&] { loadDoorConfig("", config); }), platform::FailureKind::BadFileName);

  // With only four lines, loadDoorConfig throws InputPastEnd but keeps the four values it read
  // before the end.
  put("2\r\nShort Board\r\nF\r\nL\r\n");
  config = DoorConfig{};
  EXPECT_EQ(kindOf([&] { loadDoorConfig(path(), config); }), platform::FailureKind::InputPastEnd);
  EXPECT_EQ(config.bbsType, "2");  // lines before the end were read
  EXPECT_EQ(config.sysopLastName, "L");
  // The second reading takes what is there.
  config.colourBulletinPath = "old";
  // loadBulletinPaths does not throw on a short file; it overwrites the colour path with an empty
  // string.
  loadBulletinPaths(path(), config);
  EXPECT_EQ(config.colourBulletinPath, "");

  // An empty file fails loadDoorConfig the same way as a short one.
  put("");
  EXPECT_EQ(kindOf([&] { loadDoorConfig(path(), config); }), platform::FailureKind::InputPastEnd);
}

}  // namespace
}  // namespace common
