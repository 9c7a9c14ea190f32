// CALLINFO.BBS read into the record.
#include "door/drop_files/callinfo_bbs.h"

#include "common/text.h"

namespace door {

DropInfo parseCallInfoBbs(const std::vector<std::string>& lines) {
  DropInfo info;
  info.port = dropLine(lines, 29) + ":";
  info.connectSpeed = dropLine(lines, 2);
  static const char* const kSpeeds[] = {"2400", "300", "1200", "9600", "19200"};
  const double code = common::leadingNumber(info.connectSpeed);
  for (int i = 0; i < 5; ++i)
    if (code == i) info.connectSpeed = kSpeeds[i];
  info.dataBits = dropLine(lines, 27);
  info.callerName = dropLine(lines, 1);
  info.minutes = common::leadingNumber(dropLine(lines, 5));
  info.colour = dropLine(lines, 6) == "COLOR";
  return info;
}

}  // namespace door
