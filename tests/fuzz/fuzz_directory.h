// A scratch directory for the fuzz targets that read files: made once, removed at exit. Files
// are named by absolute paths, since libFuzzer names its corpus relative to the current
// directory.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace fuzzing {

// The path of a file in the scratch directory.
inline std::string scratchPath(const std::string& name) {
  static std::string dir;
  if (dir.empty()) {
    char pattern[] = "/tmp/skamp-fuzz-XXXXXX";
    if (!mkdtemp(pattern)) {
      std::perror("mkdtemp");
      std::abort();
    }
    dir = pattern;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(dir, ignored);
    });
  }
  return dir + "/" + name;
}

// Writes bytes to a file of the scratch directory, as a board or an editor would leave it.
inline void writeScratchFile(const std::string& name, const std::string& bytes) {
  const std::string path = scratchPath(name);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
    std::perror(path.c_str());
    std::abort();
  }
}

}  // namespace fuzzing
