// The two screens that end a set-up run: where to put the files, and the maker's goblet.
#pragma once

#include "setup/prompt.h"

namespace setup {

// Names the batch file and SKAMP.CFG and says where each goes; ends with waitAnyKey.
void showCompletion(SetupContext& ctx);
// The goblet and the maker's lines; after a key the screen is cleared.
void showClosing(SetupContext& ctx);

}  // namespace setup
