// Reading the board's drop file into `dropLines` (DOOR.SYS numbering, entries 1 to 80) and
// moving a CALLINFO.BBS into those positions.
#include "door/drop_file.h"

#include <algorithm>

#include "common/text.h"
#include "door/error_trap.h"
#include "platform/files.h"

namespace door {

void readDropFile(DoorSession& s) {
  const auto lines = atLocation(kLocationDropFile, [&] {
    return platform::readLines(platform::resolveDosPath(s.config.dropFilePath));
  });
  // Entries past 80 have no place in the table and no use to the door.
  const std::size_t kept = std::min<std::size_t>(lines.size(), s.dropLines.size() - 1);
  for (std::size_t i = 0; i < kept; ++i) s.dropLines[i + 1] = lines[i];
}

void translateCallInfo(DoorSession& s) {
  auto& d = s.dropLines;
  // Every new value is taken from the lines as read before any is stored.
  const std::string port = d[29] + ":";
  const std::string speedCode = d[2];
  const std::string dataBits = d[27];
  const std::string name = d[1];
  const std::string minutes = d[5];
  const std::string screenMode = d[6] == "MONO" ? "NG" : d[6] == "COLOR" ? "GR" : "";
  d[1] = port;
  d[2] = speedCode;
  d[3] = dataBits;
  d[10] = name;
  d[19] = minutes;
  d[20] = screenMode;
  d[21] = "";
  static const char* const kSpeeds[] = {"2400", "300", "1200", "9600", "19200"};
  const double code = common::leadingNumber(d[2]);
  for (int i = 0; i < 5; ++i)
    if (code == i) d[2] = kSpeeds[i];
}

}  // namespace door
