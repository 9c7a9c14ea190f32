// The caller's side of the simplest visit to the built SKAMP, for the end-to-end tests that need
// one: on a pseudo-terminal, Enter at every pause up to the menu, 4 there, and Y when asked
// whether to quit.
#pragma once

#include <string>

#include "tests/support/pty.h"

namespace door_programs {

// Every pause ends with this, whatever it says before.
inline const std::string kPause = "] to continue...";
inline const std::string kMenuPrompt = "Enter your selection ==> ";
inline const std::string kQuitQuestion = "<Y/N>? ";

// Reads from the caller's line until text has come count times in all; false after timeoutMs.
bool waitForText(test_support::Pty& caller, const std::string& text, int count, int timeoutMs);

class MenuWalk {
 public:
  explicit MenuWalk(test_support::Pty& caller) : caller_(caller) {}
  // Reads what arrives within waitMs, then answers every prompt that has come since.
  void step(int waitMs = 50);

  int enters() const { return enters_; }         // pauses answered
  bool chose() const { return chose_; }          // the menu came and 4 was chosen
  bool confirmed() const { return confirmed_; }  // the quit question came and Y went back

 private:
  test_support::Pty& caller_;
  int enters_ = 0;
  bool chose_ = false;
  bool confirmed_ = false;
};

}  // namespace door_programs
