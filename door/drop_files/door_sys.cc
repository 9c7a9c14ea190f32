// DOOR.SYS read into the record.
#include "door/drop_files/door_sys.h"

#include "common/text.h"

namespace door {

DropInfo parseDoorSys(const std::vector<std::string>& lines) {
  DropInfo info;
  info.port = dropLine(lines, 1);
  info.connectSpeed = dropLine(lines, 2);
  info.dataBits = dropLine(lines, 3);
  info.callerName = dropLine(lines, 10);
  info.minutes = common::leadingNumber(dropLine(lines, 19));
  info.colour = dropLine(lines, 20) == "GR";
  info.screenLength = common::leadingNumber(dropLine(lines, 21));
  return info;
}

}  // namespace door
