// DOOR32.SYS read into the record, with the line its comm type names.
#include "door/drop_files/door32_sys.h"

#include "common/text.h"

namespace door {

namespace {

// A descriptor number, or -1 when the text is not one.
int descriptor(const std::string& text) {
  const std::string digits = common::trimBlanks(text);
  if (digits.empty() || digits.size() > 9) return -1;
  for (char c : digits)
    if (c < '0' || c > '9') return -1;
  return std::stoi(digits);
}

}  // namespace

DropInfo parseDoor32Sys(const std::vector<std::string>& lines) {
  const std::string commType = common::trimBlanks(dropLine(lines, 1));
  const bool serial = commType == "1";
  const bool telnet = commType == "2";
  DropInfo info;
  info.port = commType == "0" ? "COM0:" : serial || telnet ? "COM1:" : "";
  info.connectSpeed = dropLine(lines, 3);
  info.dataBits = '8';  // a char: GCC 12 misreads a one-letter literal (PR 105329)
  // The alias is the name the caller is known by on the board; the score list is public, so
  // the real name is only the fall-back of a board without aliases.
  const std::string alias = dropLine(lines, 7);
  info.callerName = alias.empty() ? dropLine(lines, 6) : alias;
  info.minutes = common::leadingNumber(dropLine(lines, 9));
  info.colour = common::leadingNumber(dropLine(lines, 10)) >= 1;
  if (serial || telnet)
    info.handedOverLine =
        platform::LineChoice{telnet ? platform::LineKind::Socket : platform::LineKind::Serial,
                             descriptor(dropLine(lines, 2))};
  return info;
}

}  // namespace door
