// Temporary directories and whole-file reads and writes.
#include "tests/support/temp_dir.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace test_support {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  // When the file cannot be opened, nothing is inserted and the result is empty.
  bytes << in.rdbuf();
  return bytes.str();
}

void writeFile(const fs::path& path, const std::string& bytes) {
  // The temporary stream truncates the file, and a failure to open or write goes unreported.
  std::ofstream(path, std::ios::binary) << bytes;
}

TempDir::TempDir(const std::string& prefix) {
  const std::string pattern = "/tmp/" + prefix + "XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // mkdtemp replaces the six Xs in place, so it needs a writable, null-terminated buffer rather
  // than the string's own data.
  if (!mkdtemp(name.data())) throw std::runtime_error("no temporary directory");
  path_ = name.data();
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing when removal fails.
  fs::remove_all(path_, ignored);
}

void TempDir::write(const std::string& name, const std::string& bytes) const {
  writeFile(path_ / name, bytes);
}

std::string TempDir::read(const std::string& name) const {
  return readFile(path_ / name);
}

bool TempDir::has(const std::string& name) const {
  return fs::exists(path_ / name);
}

std::set<std::string> TempDir::names() const {
  std::set<std::string> result;
  // The iterator throws if the directory cannot be read. The set keeps the names sorted, and "."
  // and ".." are not listed.
  for (const auto& entry : fs::directory_iterator(path_))
    result.insert(entry.path().filename().string());
  return result;
}

}  // namespace test_support
