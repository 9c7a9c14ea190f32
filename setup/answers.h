// The sysop's answers to the set-up questions, and the rule that turns a typed line into an
// answer (the way BASIC's INPUT reads one text item).
#pragma once

#include <optional>
#include <string>

namespace setup {

enum class BbsKind { Wildcat1, Wildcat3, Other };

struct SetupAnswers {
  BbsKind bbsKind = BbsKind::Wildcat1;
  std::string bbsType;  // "1" for Wildcat1, "2" for the others
  std::string bbsName;
  std::string sysopFirstName;
  std::string sysopLastName;
  std::string dropFileDir;
  std::string lockedSpeed;  // the speed as answered, or "NO"
  std::string bulletinDir;
  std::string bulletinName;
  std::string batchPrefix;  // "DOOR", "LIVE" or the answer as typed
  std::string doorNumber;
  std::string doorDrive;
  std::string doorDir;
  std::string bbsDrive;
  std::string bbsDir;
  std::string bbsCommand;  // "CAT" for Wildcat1, empty for Wildcat3, asked for Other
};

// The answer a typed line gives, or nothing when the line is refused ("Redo from start"):
// leading blanks and tabs dropped; a quoted answer runs to the next quote, and only blanks and
// tabs may follow it; otherwise it runs to the first comma with trailing blanks dropped, and a
// comma anywhere refuses the line.
std::optional<std::string> answerFromLine(const std::string& line);

// The batch file's name without ".BAT": prefix and door number.
inline std::string batchName(const SetupAnswers& a) {
  return a.batchPrefix + a.doorNumber;
}

}  // namespace setup
