// The walk to the menu and out, answered from what the caller has received so far.
#include "tests/door_programs/menu_walk.h"

#include <chrono>

#include "tests/support/received.h"

namespace door_programs {

using test_support::occurrences;

// Counts every copy of text received since the line opened, so copies that came before the call
// count too; the deadline is checked before each 50 ms read.
bool waitForText(test_support::Pty& caller, const std::string& text, int count, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (occurrences(caller.received(), text) < count) {
    if (std::chrono::steady_clock::now() >= end) return false;
    caller.receive(50);
  }
  return true;
}

void MenuWalk::step(int waitMs) {
  caller_.receive(waitMs);
  const std::string& got = caller_.received();
  // Answers at most one new pause per call, so if two arrived together the second gets its Enter
  // at the next step.
  if (occurrences(got, kPause) > enters_) {
    ++enters_;
    caller_.type("\r");
  }
  // The flag makes 4 go back only once, however many menus have come.
  if (!chose_ && got.find(kMenuPrompt) != std::string::npos) {
    chose_ = true;
    caller_.type("4\r");
  }
  if (!confirmed_ && got.find(kQuitQuestion) != std::string::npos) {
    confirmed_ = true;
    caller_.type("Y\r");
  }
}

}  // namespace door_programs
