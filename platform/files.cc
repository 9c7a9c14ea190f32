// Files named the DOS way: case-blind name resolution, line readers that take CR LF or LF,
// appends, whole-file replacement by rename, and lock files beside shared files.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/failure.h"

namespace platform {

namespace {

[[noreturn]] void failErrno(const std::string& doing, int err = errno) {
  throw PlatformError(failureKindFromErrno(err), doing, std::strerror(err));
}

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsNoCase(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size(); ++i)
    if (b[i] == '\0' || lower(a[i]) != lower(b[i])) return false;
  return b[i] == '\0';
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
    if (equalsNoCase(name, e->d_name)) {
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

void sleepMs(long ms) {
  timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

}  // namespace

std::string resolveDosPath(const std::string& name) {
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

  std::string path = absolute ? "/" : "";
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

std::string readFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) failErrno("opening " + path);
  std::string bytes;
  char buf[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      ::close(fd);
      failErrno("reading " + path, err);
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

std::string readTextFile(const std::string& path) {
  std::string bytes = readFile(path);
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.erase(0, 3);
  const std::size_t end = bytes.find_last_not_of("\x1A\r\n");
  const std::size_t mark = bytes.find('\x1A', end == std::string::npos ? 0 : end + 1);
  if (mark != std::string::npos) bytes.erase(mark);
  return bytes;
}

std::vector<std::string> readLines(const std::string& path) {
  const std::string bytes = readTextFile(path);
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\n' || c == '\r') {
      lines.push_back(line);
      line.clear();
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

void appendFile(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) failErrno("opening " + path);
  try {
    writeAll(fd, bytes, path);
  } catch (...) {
    ::close(fd);
    throw;
  }
  closeChecked(fd, path);
}

void rewriteInPlace(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) failErrno("opening " + path);
  try {
    writeAll(fd, bytes, path);
    if (fsync(fd) != 0) failErrno("syncing " + path);
  } catch (...) {
    ::close(fd);
    throw;
  }
  closeChecked(fd, path);
}

void replaceFile(const std::string& path, const std::string& bytes, DirectoryRefuses whenRefused) {
  if (path.empty()) throw PlatformError(FailureKind::BadFileName, "opening a file without a name");
  mode_t mode = 0644;
  struct stat old {};
  const bool hadOld = ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  if (hadOld) {
    mode = old.st_mode & 07777;
    // A rename would replace a file its owner has kept from this user.
    if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) failErrno("replacing " + path);
  }

  std::string temp;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    temp = path + "." + std::to_string(getpid()) + "-" + std::to_string(attempt) + ".tmp";
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) break;
    if (hadOld && whenRefused == DirectoryRefuses::WriteInPlace &&
        (errno == EACCES || errno == EPERM)) {
      rewriteInPlace(path, bytes);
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
    writeAll(fd, bytes, temp);
    if (fsync(fd) != 0) failErrno("syncing " + temp);
  } catch (...) {
    ::close(fd);
    ::unlink(temp.c_str());
    throw;
  }
  try {
    closeChecked(fd, temp);
    if (::rename(temp.c_str(), path.c_str()) != 0) failErrno("replacing " + path);
  } catch (...) {
    ::unlink(temp.c_str());
    throw;
  }
  // The rename itself must reach the disk, or a crash could bring the old file back.
  const std::string dir = directoryOf(path);
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) failErrno("opening " + dir);
  const int synced = fsync(dfd);
  const int err = errno;
  ::close(dfd);
  if (synced != 0 && err != EINVAL) failErrno("syncing " + dir, err);
}

std::string crlfLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) {
    out += l;
    out += "\r\n";
  }
  return out;
}

FileLock::FileLock(const std::string& path, Mode mode, std::chrono::milliseconds timeout) {
  if (path.empty()) throw PlatformError(FailureKind::BadFileName, "opening a file without a name");
  const std::string lockPath = path + ".LCK";
  fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  // A reader on a medium it may not write to still takes a shared lock on an existing file;
  // when there is none, the reason to report is the first one (no permission, not no file).
  if (fd_ < 0 && mode == Mode::Shared && (errno == EACCES || errno == EROFS)) {
    const int refused = errno;
    fd_ = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) failErrno("opening " + lockPath, refused);
  }
  if (fd_ < 0) failErrno("opening " + lockPath);

  const int op = (mode == Mode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // flock() has no time-out of its own; another node holds a lock for a moment only, so a
  // back-off from 10 to 200 ms keeps the wait cheap without a timer signal.
  long delayMs = 10;
  for (;;) {
    if (flock(fd_, op) == 0) return;
    const int err = errno;
    if (err == EINTR) continue;
    if (err != EWOULDBLOCK) {
      ::close(fd_);
      fd_ = -1;
      failErrno("locking " + lockPath, err);
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      ::close(fd_);
      fd_ = -1;
      throw PlatformError(FailureKind::PermissionDenied, "locking " + lockPath,
                          "held by another node for too long");
    }
    sleepMs(std::min<long>(delayMs, left.count()));
    delayMs = std::min<long>(delayMs * 2, 200);
  }
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

}  // namespace platform
