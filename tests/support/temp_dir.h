// A temporary directory that lives as long as its owner, with the file chores tests do in it.
#pragma once

#include <filesystem>
#include <set>
#include <string>

namespace test_support {

// The whole of a file, byte for byte; empty when it cannot be read.
std::string readFile(const std::filesystem::path& path);
// Replaces the file with the bytes.
void writeFile(const std::filesystem::path& path, const std::string& bytes);

class TempDir {
 public:
  // Made as /tmp/<prefix>XXXXXX; throws when it cannot be.
  explicit TempDir(const std::string& prefix);
  // Removes the directory and everything in it.
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;
  bool has(const std::string& name) const;
  // The names of the entries, without their directory.
  std::set<std::string> names() const;

 private:
  std::filesystem::path path_;
};

}  // namespace test_support
