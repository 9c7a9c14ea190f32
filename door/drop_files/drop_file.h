// The drop-file formats the door reads, each a parser picked by the file's name, and the
// reading of the board's drop file into its record.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "door/drop_files/drop_info.h"

namespace door {

using DropFileParser = DropInfo (*)(const std::vector<std::string>& lines);

struct DropFileFormat {
  const char* fileName;  // in upper case; matched in any case
  DropFileParser parse;
};

// Every format known by its name. A new format is its parser's file and a row here.
std::span<const DropFileFormat> dropFileFormats();

// The parser of the row whose name matches the path's last part (after the last "\" or "/")
// in any case; a name in no row is read as the board type's own file: "1" CALLINFO.BBS
// (Wildcat 1.xx and 2.xx), anything else DOOR.SYS.
DropFileParser dropFileParser(const std::string& path, const std::string& bbsType);

// Reads the drop file at a DOS or local path and parses it; a file that cannot be read fails
// at kLocationDropFile.
DropInfo readDropFile(const std::string& path, const std::string& bbsType,
                      const std::string& doorDirectory = "");

}  // namespace door
