// Files named the DOS way: case-blind name resolution, line readers that take CR LF or LF,
// appends, whole-file replacement by rename (in steps, so only the rename need be under a
// lock), versions of a file to compare and swap, and lock files beside shared files.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "common/text.h"
#include "platform/failure.h"

namespace platform {

namespace {

// An I/O error on a file is the disk's, not the caller's line's; a link where the door opens
// without following one, or an open refused because the name is a socket, is a refusal.
FailureKind fileFailureKind(int err) {
  if (err == EIO) return FailureKind::FileIo;
  if (err == ELOOP || err == ENXIO) return FailureKind::PermissionDenied;
  return failureKindFromErrno(err);
}

[[noreturn]] void failErrno(const std::string& doing, int err = errno) {
  const char* reason = err == ELOOP   ? "a symbolic link, not followed"
                       : err == ENXIO ? "not a regular file"
                                      : std::strerror(err);
  throw PlatformError(fileFailureKind(err), doing, reason);
}

[[noreturn]] void failNotRegular(const std::string& path) {
  throw PlatformError(FailureKind::PermissionDenied, "opening " + path, "not a regular file");
}

[[noreturn]] void failTooLarge(const std::string& path, std::size_t maxBytes) {
  throw PlatformError(FailureKind::PermissionDenied, "reading " + path,
                      "larger than " + std::to_string(maxBytes) + " bytes");
}

// Everything left to read on fd, appended to bytes, up to maxBytes and one byte more (which
// tells a file that grew past the cap); 0, or the errno of a failed read. Read straight into
// the string, reserved from the file's size: no buffer on the stack, and a small file in one
// read() and no copy.
int readAll(int fd, std::string& bytes, off_t size, std::size_t maxBytes) {
  const std::size_t most = maxBytes + 1;
  bytes.reserve(std::min(most, static_cast<std::size_t>(size > 0 ? size : 0) + 1));  // +1: the end
  while (bytes.size() < most) {
    if (bytes.capacity() == bytes.size())
      bytes.reserve(std::min(most, std::max<std::size_t>(4096, 2 * bytes.size())));
    const std::size_t used = bytes.size();
    bytes.resize(bytes.capacity());
    const ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
    const int err = n < 0 ? errno : 0;
    bytes.resize(used + (n > 0 ? static_cast<std::size_t>(n) : 0));
    if (err == EINTR) continue;
    if (err != 0) return err;
    if (n == 0) return 0;
  }
  return 0;
}

// Opens a file to read, or returns -1 for a missing one when that is allowed. Only a regular
// file of at most maxBytes is opened: a FIFO would hold the open (and every node with it) until
// a writer came, and a device or a socket never ends. A name that stat() shows to be something
// else is not opened at all (opening a serial device raises its DTR); the open itself does not
// wait (O_NONBLOCK, cleared once the descriptor is known to be a file's), and the descriptor is
// checked again, as the name may have changed in between.
int openRegularFile(const std::string& path, std::size_t maxBytes, struct stat& st,
                    bool missingIsNone = false) {
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) failNotRegular(path);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (missingIsNone && errno == ENOENT) return -1;
    failErrno("opening " + path);
  }
  const auto fail = [fd](auto&& report) {  // closes the file, then throws
    ::close(fd);
    report();
  };
  if (::fstat(fd, &st) != 0) fail([&, err = errno] { failErrno("reading " + path, err); });
  if (!S_ISREG(st.st_mode)) fail([&] { failNotRegular(path); });
  if (static_cast<unsigned long long>(st.st_size) > maxBytes)
    fail([&] { failTooLarge(path, maxBytes); });
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
    fail([&, err = errno] { failErrno("opening " + path, err); });
  return fd;
}

// The bytes of a file opened by openRegularFile, left open; throws as a read fails, or when
// the file grew past the cap while it was read.
std::string readOpenFile(int fd, const std::string& path, off_t size, std::size_t maxBytes) {
  std::string bytes;
  if (const int err = readAll(fd, bytes, size, maxBytes); err != 0)
    failErrno("reading " + path, err);
  if (bytes.size() > maxBytes) failTooLarge(path, maxBytes);
  return bytes;
}

bool exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

std::string join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

enum class Match { Found, Missing, NoDirectory };

// Finds `name` in `dir` ("" is the current directory): an exact entry, else the one entry that
// differs only in case. Several such entries are ambiguous and count as missing.
Match findEntry(const std::string& dir, const std::string& name, std::string& found) {
  if (exists(join(dir, name))) {
    found = name;
    return Match::Found;
  }
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return errno == ENOTDIR || errno == ENOENT ? Match::NoDirectory : Match::Missing;
  int matches = 0;
  while (const dirent* e = readdir(d)) {
    if (common::equalsIgnoringCase(name, e->d_name)) {
      found = e->d_name;
      ++matches;
    }
  }
  closedir(d);
  return matches == 1 ? Match::Found : Match::Missing;
}

// Writes every byte or throws.
void writeAll(int fd, const std::string& bytes, const std::string& path) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failErrno("writing " + path);
    if (n == 0) failErrno("writing " + path, ENOSPC);
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

void closeChecked(int fd, const std::string& path) {
  // A failed close can be the first report of a write that did not reach the disk.
  if (::close(fd) != 0 && errno != EINTR) failErrno("closing " + path);
}

std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A text file's bytes without a byte-order mark in front and DOS end-of-file marks behind.
std::string textOf(std::string bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.erase(0, 3);
  const std::size_t end = bytes.find_last_not_of("\x1A\r\n");
  const std::size_t mark = bytes.find('\x1A', end == std::string::npos ? 0 : end + 1);
  if (mark != std::string::npos) bytes.erase(mark);
  return bytes;
}

}  // namespace

std::string resolveDosPath(const std::string& name, const std::string& root) {
  if (name.empty() || name.find('\0') != std::string::npos)
    throw PlatformError(FailureKind::BadFileName, "opening a file without a name");
  std::string rest = name;
  bool absolute = false;
  if (rest.size() >= 2 && rest[1] == ':' &&
      ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'))) {
    // A drive's root is the current directory: the door's files live below it.
    rest.erase(0, 2);
  } else {
    absolute = rest[0] == '/' || rest[0] == '\\';
  }

  std::vector<std::string> parts;
  std::string part;
  for (char c : rest) {
    if (c == '/' || c == '\\') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  if (parts.empty()) {
    if (absolute) return "/";
    throw PlatformError(FailureKind::BadFileName, "opening " + name, "not a file name");
  }

  std::string path = absolute ? "/" : root;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    std::string found;
    const Match m = findEntry(path, parts[i], found);
    if (m == Match::NoDirectory || (m == Match::Missing && !last))
      throw PlatformError(FailureKind::PathNotFound, "opening " + name, "No such directory");
    path = join(path, m == Match::Found ? found : parts[i]);
  }
  return path;
}

std::string readFile(const std::string& path, std::size_t maxBytes) {
  struct stat st {};
  const int fd = openRegularFile(path, maxBytes, st);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  return readOpenFile(fd, path, st.st_size, maxBytes);
}

std::string readTextFile(const std::string& path, std::size_t maxBytes) {
  return textOf(readFile(path, maxBytes));
}

bool TextLines::next(std::string_view& line) {
  if (pos_ >= bytes_.size()) return false;
  std::size_t end = bytes_.find_first_of("\r\n", pos_);
  if (end == std::string_view::npos) end = bytes_.size();
  line = bytes_.substr(pos_, end - pos_);
  pos_ = end + 1;
  if (end + 1 < bytes_.size() && bytes_[end] == '\r' && bytes_[end + 1] == '\n') ++pos_;
  return true;
}

std::vector<std::string> readLines(const std::string& path, std::size_t maxBytes) {
  const std::string bytes = readTextFile(path, maxBytes);
  std::vector<std::string> lines;
  TextLines text(bytes);
  for (std::string_view line; text.next(line);) lines.emplace_back(line);
  return lines;
}

void appendFile(const std::string& path, const std::string& bytes) {
  // Never through a link, and never into a FIFO or a device: a log is a file of its own.
  const int fd = ::open(path.c_str(),
                        O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
  if (fd < 0) failErrno("opening " + path);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    failNotRegular(path);
  }
  try {
    writeAll(fd, bytes, path);
  } catch (...) {
    ::close(fd);
    throw;
  }
  closeChecked(fd, path);
}

namespace {

void rewriteInPlace(const std::string& path, const std::string& bytes) {
  // The path is the end of its links already: a link there now was put there since.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) failErrno("opening " + path);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::ftruncate(fd, 0) != 0) {
    const int err = errno;
    ::close(fd);
    if (S_ISREG(st.st_mode)) failErrno("writing " + path, err);
    failNotRegular(path);
  }
  try {
    writeAll(fd, bytes, path);
    if (fsync(fd) != 0) failErrno("syncing " + path);
  } catch (...) {
    ::close(fd);
    throw;
  }
  closeChecked(fd, path);
}

// The name a path ends in, and a name put in the same directory.
std::string baseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string beside(const std::string& path, const std::string& name) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? name : path.substr(0, slash + 1) + name;
}

// The process number of "<file>.<pid>-<n><extension>", or 0 when the name is not one of those.
long ownerOf(const std::string& name, const std::string& file, const std::string& extension) {
  if (name.size() <= file.size() + 1 + extension.size() || !name.starts_with(file + ".") ||
      !name.ends_with(extension))
    return 0;
  const std::string middle =
      name.substr(file.size() + 1, name.size() - file.size() - 1 - extension.size());
  const std::size_t dash = middle.find('-');
  if (dash == 0 || dash == std::string::npos || dash + 1 == middle.size() || dash > 9) return 0;
  if (middle.find_first_not_of("0123456789-") != std::string::npos ||
      middle.find('-', dash + 1) != std::string::npos)
    return 0;
  return std::stol(middle.substr(0, dash));
}

// Names in the directory of target named "<target's name>.<pid>-<n><extension>", with the
// process each names.
std::vector<std::pair<std::string, long>> namedAfter(const std::string& target,
                                                     const std::string& extension) {
  std::vector<std::pair<std::string, long>> found;
  const std::string dir = directoryOf(target);
  const std::string file = baseName(target);
  DIR* d = opendir(dir.c_str());
  if (!d) return found;
  while (const dirent* e = readdir(d)) {
    const long pid = ownerOf(e->d_name, file, extension);
    if (pid > 0) found.emplace_back(e->d_name, pid);
  }
  closedir(d);
  std::sort(found.begin(), found.end());
  return found;
}

// A save killed between creating its temporary and the rename leaves the temporary behind for
// good; one whose process is gone is litter. A living process's temporary (another node's save
// under way) is never touched, nor one of a process this user may not signal.
void removeDeadTemporaries(const std::string& target) {
  for (const auto& [name, pid] : namedAfter(target, ".tmp")) {
    if (pid == getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    ::unlink(beside(target, name).c_str());
  }
}

}  // namespace

std::string followLinks(const std::string& path) {
  std::string p = path;
  for (int hops = 0;; ++hops) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    if (hops == 40)
      throw PlatformError(FailureKind::Other, "following the links of " + path,
                          std::strerror(ELOOP));
    // Only a link this user or root made: in a directory others may write, anyone could
    // plant one leading to a file of this user's (the kernel's protected-symlinks rule).
    if (st.st_uid != ::geteuid() && st.st_uid != 0)
      throw PlatformError(FailureKind::PermissionDenied, "following the link " + p,
                          "a link another user made");
    std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    for (;;) {
      const ssize_t n = ::readlink(p.c_str(), target.data(), target.size());
      if (n < 0) failErrno("following the link " + p);
      if (static_cast<std::size_t>(n) < target.size()) {
        target.resize(static_cast<std::size_t>(n));
        break;
      }
      target.resize(target.size() * 2);
    }
    p = target.starts_with("/") ? target : beside(p, target);
  }
}

StagedFile::StagedFile(const std::string& path, std::string bytes, DirectoryRefuses whenRefused)
    : bytes_(std::move(bytes)) {
  if (path.empty()) throw PlatformError(FailureKind::BadFileName, "opening a file without a name");
  target_ = followLinks(path);
  mode_t mode = 0644;
  struct stat old {};
  const bool hadOld = ::stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  if (hadOld) {
    mode = old.st_mode & 07777;
    // A rename would replace a file its owner has kept from this user.
    if (faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0)
      failErrno("replacing " + target_);
  }
  removeDeadTemporaries(target_);

  std::string temp;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    temp = target_ + "." + std::to_string(getpid()) + "-" + std::to_string(attempt) + ".tmp";
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) break;
    if (hadOld && whenRefused == DirectoryRefuses::WriteInPlace &&
        (errno == EACCES || errno == EPERM)) {
      inPlace_ = true;
      return;
    }
    if (errno != EEXIST || attempt >= 100) failErrno("creating " + temp);
  }
  // The owner and group stay where this process may keep them (root may; others keep at
  // least a group they belong to).
  if (hadOld && fchown(fd, old.st_uid, old.st_gid) != 0) {
    [[maybe_unused]] const int groupOnly = fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  }
  try {
    if (fchmod(fd, mode) != 0) failErrno("setting the mode of " + temp);
    writeAll(fd, bytes_, temp);
    if (fsync(fd) != 0) failErrno("syncing " + temp);
  } catch (...) {
    ::close(fd);
    ::unlink(temp.c_str());
    throw;
  }
  try {
    closeChecked(fd, temp);
  } catch (...) {
    ::unlink(temp.c_str());
    throw;
  }
  temp_ = temp;
}

StagedFile::~StagedFile() {
  if (!temp_.empty()) ::unlink(temp_.c_str());
}

void StagedFile::replace() {
  if (inPlace_) {
    rewriteInPlace(target_, bytes_);
    return;
  }
  if (temp_.empty()) throw PlatformError(FailureKind::Other, "replacing " + target_, "done");
  if (::rename(temp_.c_str(), target_.c_str()) != 0) failErrno("replacing " + target_);
  temp_.clear();
  renamed_ = true;
}

std::string StagedFile::publishAsNew(const std::string& extension) {
  if (temp_.empty()) failErrno("creating a file beside " + target_, EACCES);
  for (int n = 0; n < 1000; ++n) {
    const std::string name =
        target_ + "." + std::to_string(getpid()) + "-" + std::to_string(n) + extension;
    // Never over another file: an older process of the same number may have left one.
    int moved = ::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE);
    if (moved != 0 && (errno == EINVAL || errno == ENOSYS)) {
      moved = ::link(temp_.c_str(), name.c_str());
      if (moved == 0) ::unlink(temp_.c_str());
    }
    if (moved == 0) {
      temp_.clear();
      renamed_ = true;
      return name;
    }
    if (errno != EEXIST) failErrno("creating " + name);
  }
  failErrno("creating a file beside " + target_, EEXIST);
}

std::optional<PlatformError> StagedFile::syncDirectory() {
  if (!renamed_) return std::nullopt;
  // The rename itself must reach the disk, or a crash could bring the old file back.
  const std::string dir = directoryOf(target_) == "." ? currentDirectory() : directoryOf(target_);
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return PlatformError(fileFailureKind(errno), "opening " + dir, std::strerror(errno));
  const int synced = fsync(dfd);
  const int err = errno;
  ::close(dfd);
  if (synced != 0 && err != EINVAL)
    return PlatformError(fileFailureKind(err), "syncing " + dir, std::strerror(err));
  return std::nullopt;
}

void replaceFile(const std::string& path, const std::string& bytes, DirectoryRefuses whenRefused) {
  StagedFile staged(path, bytes, whenRefused);
  staged.replace();
  if (auto failure = staged.syncDirectory()) throw *failure;
}

std::vector<std::string> filesNamedAfter(const std::string& path, const std::string& extension) {
  const std::string target = followLinks(path);
  std::vector<std::string> paths;
  for (const auto& found : namedAfter(target, extension))
    paths.push_back(beside(target, found.first));
  return paths;
}

bool removeFile(const std::string& path) {
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

namespace {

template <class Stamp>
Stamp stampOf(const struct stat& st) {
  Stamp s;
  s.device = st.st_dev;
  s.inode = st.st_ino;
  s.size = st.st_size;
  s.seconds = st.st_mtim.tv_sec;
  s.nanoseconds = st.st_mtim.tv_nsec;
  return s;
}

}  // namespace

FileVersion::FileVersion(const std::string& path, std::size_t maxBytes) : path_(followLinks(path)) {
  struct stat st {};
  // Kept open for the lock of whileCurrent.
  fd_ = openRegularFile(path_, maxBytes, st, true);
  if (fd_ < 0) return;
  stamp_ = stampOf<Stamp>(st);
  try {
    text_ = textOf(readOpenFile(fd_, path_, st.st_size, maxBytes));
  } catch (...) {
    ::close(fd_);
    fd_ = -1;
    throw;
  }
}

FileVersion::~FileVersion() {
  if (fd_ >= 0) ::close(fd_);
}

bool FileVersion::whileCurrent(const std::function<void()>& f) const {
  struct stat st {};
  if (fd_ < 0) {
    if (::stat(path_.c_str(), &st) == 0 || errno != ENOENT) return false;
    f();
    return true;
  }
  if (flock(fd_, LOCK_EX | LOCK_NB) != 0) return false;
  struct Unlock {
    int fd;
    ~Unlock() { flock(fd, LOCK_UN); }
  } unlock{fd_};
  // Held open, the inode cannot be another file's: the same number is the same file.
  if (::stat(path_.c_str(), &st) != 0 || !(stampOf<Stamp>(st) == stamp_)) return false;
  f();
  return true;
}

bool othersMayWrite(const std::string& dir) {
  struct stat st {};
  return ::stat(dir.c_str(), &st) == 0 && (st.st_mode & (S_IWGRP | S_IWOTH)) != 0 &&
         (st.st_mode & S_ISVTX) == 0;
}

std::string currentDirectory() {
  std::string path(4096, '\0');
  if (!::getcwd(path.data(), path.size())) return ".";
  path.resize(std::strlen(path.c_str()));
  return path;
}

std::string crlfLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) {
    out += l;
    out += "\r\n";
  }
  return out;
}

// The wait for a lock that did not come at once: a helper thread blocks in flock() and signals
// an eventfd when it has the lock. A caller that gives up leaves the thread to let the lock go
// as soon as it comes; neither side closes what the other still uses.
struct FileLock::Waiter {
  std::mutex mutex;
  int fd = -1;     // the thread's until done; then the caller's
  int event = -1;  // readable once done
  bool done = false;
  bool abandoned = false;
  int error = 0;
  ~Waiter() {
    if (fd >= 0) ::close(fd);
    if (event >= 0) ::close(event);
  }
};

namespace {

// Opens (creating) a lock file; -1 with errno set when it cannot be. Never through a link (one
// planted there would have the door create or open a file elsewhere), and without waiting on
// a FIFO put in its place.
int openLockFile(const std::string& lockPath) {
  constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | kFlags, 0644);
  // flock() takes either kind of lock on a file opened only to read, so a lock file this user
  // may not write (one a console test as root left behind, or on a read-only medium) still
  // serves; when there is none, the reason to report is the first one (no permission, not no
  // file).
  if (fd < 0 && (errno == EACCES || errno == EROFS)) {
    const int refused = errno;
    fd = ::open(lockPath.c_str(), O_RDONLY | kFlags);
    if (fd < 0) errno = refused;
  }
  return fd;
}

// Whether the file a descriptor has open is still the one at the path: a lock on a lock file
// that was deleted, or deleted and made anew, excludes nobody.
bool stillAtPath(int fd, const std::string& path) {
  struct stat held {};
  struct stat named {};
  return ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace

FileLock::FileLock(const std::string& path, Mode mode, Ask when) : mode_(mode) {
  if (path.empty()) throw PlatformError(FailureKind::BadFileName, "opening a file without a name");
  lockPath_ = followLinks(path) + ".LCK";
  opened_ = openLockFile(lockPath_);
  if (opened_ < 0) failErrno("opening " + lockPath_);
  if (when == Ask::Now) ask();
}

void FileLock::ask() {
  if (opened_ < 0) return;  // asked already
  int fd = opened_;
  opened_ = -1;
  const Mode mode = mode_;
  const int op = mode == Mode::Shared ? LOCK_SH : LOCK_EX;
  for (;;) {
    if (flock(fd, op | LOCK_NB) == 0) {
      if (stillAtPath(fd, lockPath_)) {
        fd_ = fd;
        return;
      }
      ::close(fd);
      fd = openLockFile(lockPath_);
      if (fd < 0) failErrno("opening " + lockPath_);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) break;
    const int err = errno;
    ::close(fd);
    failErrno("locking " + lockPath_, err);
  }

  auto waiter = std::make_shared<Waiter>();
  waiter->fd = fd;  // closed with the waiter from here on
  waiter->event = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (waiter->event < 0) failErrno("waiting for " + lockPath_);
  try {
    std::thread([waiter, lockPath = lockPath_, op, mode] {
      int held = waiter->fd;
      int err = 0;
      for (;;) {
        if (flock(held, op) != 0) {
          if (errno == EINTR) continue;
          err = errno;
          break;
        }
        if (stillAtPath(held, lockPath)) break;
        ::close(held);
        held = openLockFile(lockPath);
        if (held < 0) {
          err = errno;
          break;
        }
      }
      if (err != 0 && held >= 0) {
        ::close(held);
        held = -1;
      }
      std::lock_guard<std::mutex> guard(waiter->mutex);
      waiter->fd = -1;
      if (waiter->abandoned) {
        if (held >= 0) ::close(held);  // nobody wants it any more: let it go at once
        return;
      }
      waiter->fd = held;
      waiter->error = err;
      waiter->done = true;
      const std::uint64_t one = 1;
      [[maybe_unused]] const ssize_t n = ::write(waiter->event, &one, sizeof one);
    }).detach();
  } catch (const std::system_error& e) {
    throw PlatformError(FailureKind::Other, "waiting for " + lockPath_, e.what());
  }
  waiter_ = std::move(waiter);
}

FileLock::FileLock(const std::string& path, Mode mode, std::chrono::milliseconds timeout)
    : FileLock(path, mode) {
  if (waitUntil(std::chrono::steady_clock::now() + timeout) == Wait::Held) return;
  release();
  throw PlatformError(FailureKind::PermissionDenied, "locking " + lockPath_,
                      "held by another node for too long");
}

FileLock::Wait FileLock::waitUntil(std::chrono::steady_clock::time_point deadline, int wakeFd) {
  for (;;) {
    if (fd_ >= 0) return Wait::Held;
    if (!waiter_) return Wait::TimedOut;  // released, or never asked for
    {
      const std::shared_ptr<Waiter> waiter = waiter_;
      std::unique_lock<std::mutex> guard(waiter->mutex);
      if (waiter->done) {
        const int err = waiter->error;
        fd_ = waiter->fd;
        waiter->fd = -1;
        guard.unlock();
        waiter_.reset();
        if (err != 0) failErrno("locking " + lockPath_, err);
        return Wait::Held;
      }
    }
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return Wait::TimedOut;
    // Rounded up, so a wait never ends a little early and spins.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    pollfd fds[2] = {{waiter_->event, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    const int n = ::poll(fds, wakeFd >= 0 ? 2 : 1,
                         static_cast<int>(std::min<long long>(ms, 24L * 3600 * 1000)));
    if (n < 0 && errno != EINTR) failErrno("waiting for " + lockPath_);
    if (n > 0 && wakeFd >= 0 && fds[1].revents != 0 && fds[0].revents == 0) {
      std::lock_guard<std::mutex> guard(waiter_->mutex);
      if (!waiter_->done) return Wait::Woken;
    }
  }
}

void FileLock::release() {
  if (opened_ >= 0) {
    ::close(opened_);
    opened_ = -1;
  }
  if (fd_ >= 0) {
    ::close(fd_);  // closing releases the lock
    fd_ = -1;
  }
  if (waiter_) {
    const std::shared_ptr<Waiter> waiter = std::move(waiter_);
    std::lock_guard<std::mutex> guard(waiter->mutex);
    if (waiter->done) {
      if (waiter->fd >= 0) ::close(waiter->fd);
      waiter->fd = -1;
    } else {
      waiter->abandoned = true;
    }
  }
}

FileLock::~FileLock() {
  release();
}

}  // namespace platform
