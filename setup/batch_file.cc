// Writing the door's batch file from the confirmed answers.
#include "setup/batch_file.h"

#include "common/text.h"
#include "platform/files.h"

namespace setup {

// Every answer is upper-cased before it is joined, so drive "c" and directory "games\skamp" give
// the lines "C:" and "CD\GAMES\SKAMP".
std::string batchFileText(const SetupAnswers& a) {
  using common::upperCase;
  return platform::crlfLines({
      "ECHO OFF",
      upperCase(a.doorDrive) + ":",
      "CD\\" + upperCase(a.doorDir),
      "SKAMP SKAMP.CFG",
      upperCase(a.bbsDrive) + ":",
      "CD\\" + upperCase(a.bbsDir),
      upperCase(a.bbsCommand),
  });
}

void writeBatchFile(const SetupAnswers& answers, const std::string& directory) {
  // The joined directory and name go through resolveDosPath before replaceFile. A failed write is
  // left to the caller, which turns it into SetupStop.
  std::string name = batchName(answers) + ".BAT";
  platform::replaceFile(platform::resolveDosPath(directory + "/" + name), batchFileText(answers));
}

}  // namespace setup
