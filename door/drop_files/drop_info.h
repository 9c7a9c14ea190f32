// What the door takes from a board's drop file, whatever its format: one record filled by each
// format's parser and read by start-up.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/caller_line_factory.h"

namespace door {

struct DropInfo {
  // The port as written: "COM1:", "COM2:", "COM0:" for a caller at the board's own keyboard,
  // or a device path. Empty names nothing and fails to open.
  std::string port;
  // The connect speed as written; its leading number picks one of 2400, 300, 1200, 9600 and
  // 19200, and any other speed leaves the caller's shown speed empty.
  std::string connectSpeed;
  // "7" or "8" set the line's parity and stop bits; any other text leaves them as they are.
  std::string dataBits;
  std::string callerName;
  // The leading number of the minutes line: fractions count, no number is 0.
  double minutes = 0;
  // ANSI colour for the caller; otherwise plain text.
  bool colour = false;
  // The leading number of the screen-length line (0 when there is none). A page ends two lines
  // short of it, so a length no line count reaches (0, a fraction) never pauses.
  double screenLength = 0;
  // The connected line the board handed over (DOOR32.SYS), taken instead of opening the port.
  std::optional<platform::LineChoice> handedOverLine;
};

// Line `number` of a drop file, counted from 1 as the formats number them; empty past its end.
inline std::string dropLine(const std::vector<std::string>& lines, std::size_t number) {
  return number >= 1 && number <= lines.size() ? lines[number - 1] : std::string();
}

}  // namespace door
