// The table of drop-file formats by name, and reading the board's drop file through it.
#include "door/drop_files/drop_file.h"

#include "common/text.h"
#include "door/drop_files/callinfo_bbs.h"
#include "door/drop_files/door32_sys.h"
#include "door/drop_files/door_sys.h"
#include "door/foundation/door_failure.h"
#include "platform/files.h"

namespace door {

namespace {

constexpr DropFileFormat kFormats[] = {
    {"DOOR32.SYS", parseDoor32Sys},
    {"CALLINFO.BBS", parseCallInfoBbs},
    {"DOOR.SYS", parseDoorSys},
};

}  // namespace

std::span<const DropFileFormat> dropFileFormats() {
  return kFormats;
}

DropFileParser dropFileParser(const std::string& path, const std::string& bbsType) {
  const std::size_t slash = path.find_last_of("\\/");
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  for (const DropFileFormat& format : kFormats)
    if (common::equalsIgnoringCase(name, format.fileName)) return format.parse;
  return bbsType == "1" ? parseCallInfoBbs : parseDoorSys;
}

DropInfo readDropFile(const std::string& path, const std::string& bbsType,
                      const std::string& doorDirectory) {
  // A drop file is a few hundred bytes; a bigger file, or a device, is refused. The cap also
  // bounds a caller's name, and with it every line of the score file.
  constexpr std::size_t kDropFileCap = 16 * 1024;
  const std::vector<std::string> lines = atLocation(kLocationDropFile, [&] {
    return platform::readLines(platform::resolveDosPath(path, doorDirectory), kDropFileCap);
  });
  // No format reads past line 29, so the lines past 80 a DOOR.SYS never has play no part.
  return dropFileParser(path, bbsType)(lines);
}

}  // namespace door
