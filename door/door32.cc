// DOOR32.SYS moved into the DOOR.SYS positions, and the line its comm type names.
#include "door/door32.h"

#include "common/text.h"

namespace door {

namespace {

std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A descriptor number, or -1 when the text is not one.
int descriptor(const std::string& text) {
  const std::string digits = trimmed(text);
  if (digits.empty() || digits.size() > 9) return -1;
  for (char c : digits)
    if (c < '0' || c > '9') return -1;
  return std::stoi(digits);
}

}  // namespace

bool isDoor32(const std::string& dropFilePath) {
  const std::size_t slash = dropFilePath.find_last_of("\\/");
  const std::string name =
      slash == std::string::npos ? dropFilePath : dropFilePath.substr(slash + 1);
  return common::upperCase(name) == "DOOR32.SYS";
}

void translateDoor32(DoorSession& s) {
  auto& d = s.dropLines;
  const std::string commType = trimmed(d[1]);
  const int handle = descriptor(d[2]);
  const std::string baud = d[3];
  // The alias is the name the caller is known by on the board; the score list is public, so
  // the real name is only the fall-back of a board without aliases.
  const std::string name = d[7].empty() ? d[6] : d[7];
  const std::string minutes = d[9];
  const bool ansi = common::leadingNumber(d[10]) >= 1;

  d.fill("");
  d[1] = commType == "0" ? "COM0:" : commType == "1" || commType == "2" ? "COM1:" : "";
  d[2] = baud;
  d[3] = '8';  // a char: GCC 12 misreads a one-letter literal (PR 105329)
  d[10] = name;
  d[19] = minutes;
  d[20] = ansi ? "GR" : "NG";

  if (s.lineOverride || (commType != "1" && commType != "2")) return;
  s.lineOverride = platform::LineChoice{
      commType == "2" ? platform::LineKind::Socket : platform::LineKind::Serial, handle};
}

}  // namespace door
