// Files as a DOS program names them. Names arrive upper-cased, with "\" or "/" and maybe a
// drive letter; they are resolved component by component without regard to case. Readers take
// CR LF, a lone CR or LF and a last line without an end; writers end every line with CR LF.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/failure.h"

namespace platform {

// The most a reader takes of a file unless told otherwise: far above any text file the
// programs read. Each reader of the door passes the cap of its own kind of file.
inline constexpr std::size_t kReadCap = 1 << 20;

// Resolves a DOS-style name to a path on this machine, below root ("" for the current
// directory). A leading drive letter ("D:") is dropped and the drive's root is root, so
// "D:\BBS\DOOR.SYS" is "bbs/door.sys" below it; without a drive a leading separator makes the
// name absolute.
// "\" and "/" both separate; each component matches a directory entry without regard to case
// (an exact match wins when several differ only in case; several inexact matches are not
// found). A last component that matches nothing is kept as given, so it can be created.
// Throws PlatformError: BadFileName for an empty name, PathNotFound for a missing directory.
std::string resolveDosPath(const std::string& name, const std::string& root = "");

// The lines of a text's bytes one at a time, without line ends: a CR ends a line (an LF right
// after it belongs to that end), and so does a lone LF; a last line without an end counts.
// Views into the bytes, which must outlive it: a long text costs no copy of each line.
class TextLines {
 public:
  explicit TextLines(std::string_view bytes) : bytes_(bytes) {}
  // The next line, or false at the end.
  bool next(std::string_view& line);

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

// Every line of a text file (readTextFile), without line ends: a CR ends a line (an LF right
// after it belongs to that end), and so does a lone LF. Throws PlatformError (FileNotFound, ...).
std::vector<std::string> readLines(const std::string& path, std::size_t maxBytes = kReadCap);
// The whole file as bytes. Only a regular file is read, and only one of at most maxBytes: a
// FIFO, a device, a socket or a directory, or a larger file, is refused (PermissionDenied)
// without waiting on it or reading it in part. An I/O error is FileIo.
std::string readFile(const std::string& path, std::size_t maxBytes = kReadCap);
// A text file's bytes as a hand editor may leave them, without the marks that are not text: a
// UTF-8 byte-order mark at the start, and a DOS end-of-file mark (Ctrl-Z, byte 26) at the end
// with anything but more marks and line ends after it.
std::string readTextFile(const std::string& path, std::size_t maxBytes = kReadCap);

// Appends bytes to a regular file, creating it; a symbolic link, a FIFO or a device at the
// path is refused (PermissionDenied), never written through.
void appendFile(const std::string& path, const std::string& bytes);

// The file a path stands for once symbolic links are followed: a chain of links, each target
// taken from the directory of its link. A path that names nothing (or a link to nothing) is
// returned as it ends, so the file can be created there. Only links this user or root made are
// followed: one another user made is refused (PermissionDenied). Throws PlatformError for a
// loop.
std::string followLinks(const std::string& path);

// Replaces a file so no reader ever sees it half written: a temporary file beside it, written,
// synced and renamed over the old one. A symbolic link stays a link: the file it leads to is
// replaced, with the temporary beside that file. The new file keeps the old one's permissions,
// and its owner and group where the process may set them. A file the process may not write is
// refused (PermissionDenied), even where the directory would let it be replaced. On failure
// the old file stays as it was and the temporary file is removed. Temporaries of the same
// file left by processes that are gone (killed mid-write) are removed first.
// With WriteInPlace, a file the process may write in a directory it may not (a shared bulletin
// folder with permissions per file) is rewritten in place and synced instead.
enum class DirectoryRefuses { Fail, WriteInPlace };
void replaceFile(const std::string& path, const std::string& bytes,
                 DirectoryRefuses whenRefused = DirectoryRefuses::Fail);

// replaceFile in steps, so the slow part (writing and syncing the temporary) can come before a
// lock is taken and only the rename happens under it. The temporary is
// "<file>.<pid>-<n>.tmp" beside the file the path leads to.
class StagedFile {
 public:
  // Writes and syncs the temporary (or, when the directory refuses it and WriteInPlace allows,
  // only keeps the bytes for an in-place rewrite). Throws PlatformError as replaceFile does.
  StagedFile(const std::string& path, std::string bytes,
             DirectoryRefuses whenRefused = DirectoryRefuses::Fail);
  // Removes a temporary that was not put in place.
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // The file the path leads to.
  const std::string& target() const { return target_; }
  // Renames the temporary over the file (or rewrites it in place).
  void replace();
  // Renames the temporary to "<file>.<pid>-<n><extension>", a name no file has yet, and
  // returns that path.
  std::string publishAsNew(const std::string& extension);
  // Makes the rename reach the disk; may wait until a lock is let go, since it can be slow.
  // The failure, if it failed: the new file is in place all the same, so it is the caller's
  // to report, not a failure of the write.
  [[nodiscard]] std::optional<PlatformError> syncDirectory();

 private:
  std::string target_;
  std::string bytes_;
  std::string temp_;  // empty once put in place, or when rewriting in place
  bool inPlace_ = false;
  bool renamed_ = false;
};

// Files beside the one a path leads to named after it: "<file>.<pid>-<n><extension>", with
// their paths, in name order.
std::vector<std::string> filesNamedAfter(const std::string& path, const std::string& extension);
// Removes a file; false when it could not be (a file already gone counts as removed).
bool removeFile(const std::string& path);

// A file as read at one moment, held open so that a later change can be told apart: the file
// at the path is still this version while it has the same device, inode, size and
// modification time (to the nanosecond). Links are followed.
class FileVersion {
 public:
  // Reads the file (as readFile, up to maxBytes); a missing file is a version too. Throws
  // PlatformError for other failures.
  explicit FileVersion(const std::string& path, std::size_t maxBytes = kReadCap);
  ~FileVersion();
  FileVersion(const FileVersion&) = delete;
  FileVersion& operator=(const FileVersion&) = delete;

  bool exists() const { return fd_ >= 0; }
  // The bytes as readTextFile gives them; empty for a missing file.
  const std::string& text() const { return text_; }
  // Runs f and returns true when the file at the path is still this version (or still missing)
  // while f runs; false, without running f, when it has changed or another process is inside
  // whileCurrent of the same version. An exclusive flock on the version's own inode keeps two
  // processes from both finding it current, so a replace in f is a compare-and-swap even when
  // a lock file beside it has been deleted under its holders.
  bool whileCurrent(const std::function<void()>& f) const;

 private:
  std::string path_;
  int fd_ = -1;
  std::string text_;
  struct Stamp {
    unsigned long long device = 0, inode = 0;
    long long size = 0, seconds = 0, nanoseconds = 0;
    bool operator==(const Stamp&) const = default;
  } stamp_;
};

// A directory users other than its owner may write in (group or others) and rename or delete
// each other's files in (no sticky bit). False when it cannot be told.
bool othersMayWrite(const std::string& dir);
// The current directory's path, or "." when it cannot be told.
std::string currentDirectory();

// Lines joined with CR LF after each.
std::string crlfLines(const std::vector<std::string>& lines);

// An advisory lock (flock) on "<file>.LCK" beside the file a path leads to (links followed),
// shared for readers and exclusive for a writer; the lock file is created and left in place.
// The lock file itself is never a link (refused, PermissionDenied); one this user may only read
// serves as well.
// A lock is only had on the file that is at that name when it is had: a lock file deleted and
// made anew meanwhile (a board's clean-up of *.LCK) is opened again and waited for.
// A conflicting lock is waited for in the kernel: a helper thread blocks in flock() while the
// caller's thread waits in poll() for it, with a deadline and any descriptor it also watches.
class FileLock {
 public:
  enum class Mode { Shared, Exclusive };
  // Takes the lock, waiting up to the time-out; then PermissionDenied.
  FileLock(const std::string& path, Mode mode, std::chrono::milliseconds timeout);
  // Opens the lock file (throws PlatformError when it cannot be) and, unless told Later, asks
  // for the lock: held() tells whether it came at once; waitUntil waits on for it. Later lets
  // a caller learn first that the lock file can be opened, then do slow work, then ask().
  enum class Ask { Now, Later };
  FileLock(const std::string& path, Mode mode, Ask when = Ask::Now);
  void ask();
  // Lets go of the lock, or gives up waiting for it.
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  enum class Wait { Held, TimedOut, Woken };
  // Waits until the lock is had, the deadline passes, or wakeFd (when not -1) is readable.
  Wait waitUntil(std::chrono::steady_clock::time_point deadline, int wakeFd = -1);
  bool held() const { return fd_ >= 0; }
  // Lets go of the lock, or gives up waiting for it, before the end of the object.
  void release();

 private:
  struct Waiter;
  std::string lockPath_;
  Mode mode_;
  int opened_ = -1;  // the lock file, opened and not yet asked for
  int fd_ = -1;
  std::shared_ptr<Waiter> waiter_;
};

}  // namespace platform
