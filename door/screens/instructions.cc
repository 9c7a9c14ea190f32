// The instructions viewer: SKAMP.TXT, one output line per file line, with a pause of its own
// every 18 lines on top of the output line's paging.
#include "door/screens/instructions.h"

#include <string>
#include <vector>

#include "door/foundation/door_failure.h"
#include "door/terminal/colour.h"
#include "door/terminal/output.h"
#include "platform/files.h"

namespace door {

namespace {
const char kInstructionsFile[] = "SKAMP.TXT";
// The sysop's own text, some pages as shipped: a megabyte is hundreds of pages. A bigger file,
// or a device, is refused.
constexpr std::size_t kInstructionsCap = 1 << 20;
// Each file line counts twice (here and in sendLine), so this pauses after 18 lines.
constexpr int kViewerPauseAbove = 34;
}  // namespace

void showInstructions(DoorSession& s) {
  clearScreen(s);
  newPage(s);
  // The lines are shown from the file's bytes as they stand: a file of a million empty lines
  // costs its megabyte, not a string for each.
  const std::string text = atLocation(kLocationInstructions, [&] {
    return platform::readTextFile(platform::resolveDosPath(kInstructionsFile, s.doorDirectory),
                                  kInstructionsCap);
  });
  platform::TextLines lines(text);
  for (std::string_view line; lines.next(line);) {
    countViewerLine(s);
    print(s, line, Colour::BrightWhite);
    sendLine(s);
    if (viewerPageFull(s, kViewerPauseAbove)) viewerPause(s);
  }
  positionCursor(s, 22, 1, PrefixKind::Escape);
  pressEnter(s);
}

}  // namespace door
