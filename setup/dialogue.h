// The set-up dialogue: the title, the BBS questions and their confirmation, SKAMP.CFG, the
// batch questions and their confirmation, the batch file, and the closing screens.
#pragma once

#include "common/door_config.h"
#include "setup/prompt.h"

namespace setup {

// The whole run, from the title screen to the cleared screen after the goblet.
void runSetup(SetupContext& ctx);

// The steps, in the order runSetup takes them.
void showTitle(SetupContext& ctx);
void askBbsKind(SetupContext& ctx);  // repeats until 1, 2 or 3
void askBbsInfo(SetupContext& ctx);  // names, paths, locked speed, bulletin
void showBbsSummary(SetupContext& ctx);
bool confirmAnswers(SetupContext& ctx, int row);  // "ARE THESE CORRECT (Y/N)?": Y true, N false
void createDoorConfig(SetupContext& ctx);
void askBatchInfo(SetupContext& ctx);
void showBatchSummary(SetupContext& ctx);
void createBatchFile(SetupContext& ctx);

// SKAMP.CFG's values from the answers: the paths upper-cased and joined.
common::DoorConfig doorConfigFromAnswers(const SetupAnswers& answers);

}  // namespace setup
