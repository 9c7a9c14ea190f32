// Files as a DOS program names them. Names arrive upper-cased, with "\" or "/" and maybe a
// drive letter; they are resolved component by component without regard to case. Readers take
// CR LF, a lone CR or LF and a last line without an end; writers end every line with CR LF.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace platform {

// Resolves a DOS-style name to a path on this machine. A leading drive letter ("D:") is
// dropped and the drive's root is the current directory, so "D:\BBS\DOOR.SYS" is
// "bbs/door.sys" below it; without a drive a leading separator makes the name absolute.
// "\" and "/" both separate; each component matches a directory entry without regard to case
// (an exact match wins when several differ only in case; several inexact matches are not
// found). A last component that matches nothing is kept as given, so it can be created.
// Throws PlatformError: BadFileName for an empty name, PathNotFound for a missing directory.
std::string resolveDosPath(const std::string& name);

// Every line of a text file (readTextFile), without line ends: a CR ends a line (an LF right
// after it belongs to that end), and so does a lone LF. Throws PlatformError (FileNotFound, ...).
std::vector<std::string> readLines(const std::string& path);
// The whole file as bytes.
std::string readFile(const std::string& path);
// A text file's bytes as a hand editor may leave them, without the marks that are not text: a
// UTF-8 byte-order mark at the start, and a DOS end-of-file mark (Ctrl-Z, byte 26) at the end
// with anything but more marks and line ends after it.
std::string readTextFile(const std::string& path);

// Appends bytes to a file, creating it.
void appendFile(const std::string& path, const std::string& bytes);
// Replaces a file so no reader ever sees it half written: a temporary file beside it, written,
// synced and renamed over the old one. The new file keeps the old one's permissions, and its
// owner and group where the process may set them. A file the process may not write is refused
// (PermissionDenied), even where the directory would let it be replaced. On failure the old
// file stays as it was and the temporary file is removed.
// With WriteInPlace, a file the process may write in a directory it may not (a shared bulletin
// folder with permissions per file) is rewritten in place and synced instead.
enum class DirectoryRefuses { Fail, WriteInPlace };
void replaceFile(const std::string& path, const std::string& bytes,
                 DirectoryRefuses whenRefused = DirectoryRefuses::Fail);

// Lines joined with CR LF after each.
std::string crlfLines(const std::vector<std::string>& lines);

// An advisory lock (flock) on "<path>.LCK" beside a file, shared for readers and exclusive for
// a writer; the lock file is created and left in place. A conflicting lock is waited for up to
// the time-out, then PermissionDenied. Path is a resolved one.
class FileLock {
 public:
  enum class Mode { Shared, Exclusive };
  FileLock(const std::string& path, Mode mode,
           std::chrono::milliseconds timeout = std::chrono::seconds(10));
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace platform
