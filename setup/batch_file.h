// The batch file the BBS runs for every caller (DOORxx.BAT or LIVExx.BAT): seven CR LF lines
// that go to the door's directory, run SKAMP SKAMP.CFG, return to the BBS and restart it.
#pragma once

#include <string>

#include "setup/answers.h"

namespace setup {

// The file's bytes.
std::string batchFileText(const SetupAnswers& answers);
// Creates or replaces batchPrefix + doorNumber + ".BAT" in the directory.
// Throws platform::PlatformError when it cannot be written.
void writeBatchFile(const SetupAnswers& answers, const std::string& directory = ".");

}  // namespace setup
