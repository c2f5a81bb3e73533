// The results log's file on POSIX systems: both kinds of lock held against a
// second game, and the last run kept by a move that never replaces a file.
#include "platform/os/log_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <utility>

namespace quorvalent {
namespace {

std::string reason(int error_number) {
  return std::strerror(error_number);
}

// A descriptor closed when it goes.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept {
    reset(other.release());
    return *this;
  }
  ~Fd() { reset(); }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

enum class Lock { kHeld, kHeldByGame, kHeldByOther };

bool recordLock(int fd, short type) {
  struct flock record {};
  record.l_type = type;
  record.l_whence = SEEK_SET;  // the whole file, as far as it ever grows
  return ::fcntl(fd, F_OFD_SETLK, &record) == 0 || (errno != EAGAIN && errno != EACCES);
}

// Whether another open file holds a record lock on the file.
bool recordLockHeld(int fd) {
  struct flock record {};
  record.l_type = F_WRLCK;
  record.l_whence = SEEK_SET;
  return ::fcntl(fd, F_OFD_GETLK, &record) == 0 && record.l_type != F_UNLCK;
}

// Both kinds of lock a program may take on a file: the BSD lock (flock) and
// a record lock (lockf, fcntl), which the system keeps apart. A game takes
// both, the BSD lock first, so a file held either way is refused, and one
// held both ways is taken for a game's. Where the file system has no locks
// (an error other than "held") the game plays without one.
Lock lockBothWays(int fd) {
  // A game that has just taken the BSD lock takes the record lock next.
  constexpr int kLooks = 25;
  constexpr auto kBetweenLooks = std::chrono::milliseconds(2);
  for (int look = 0; look < kLooks; ++look) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK) {
      if (recordLock(fd, F_WRLCK)) return Lock::kHeld;
      // NFS makes the BSD lock a record lock of its own, which then refuses
      // ours: without the first, the second decides alone.
      ::flock(fd, LOCK_UN);
      if (!recordLock(fd, F_WRLCK)) return Lock::kHeldByOther;
      [[maybe_unused]] const int again = ::flock(fd, LOCK_EX | LOCK_NB);
      return Lock::kHeld;
    }
    if (recordLockHeld(fd)) return Lock::kHeldByGame;
    std::this_thread::sleep_for(kBetweenLooks);
  }
  return Lock::kHeldByOther;
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Moves from to a name of its own beside path, never over a file that is
// there (another run may take a name at the same moment): the kept name, or
// the reason.
bool placeUnderNewName(const std::string& from, const std::string& path, const std::tm& lastLine,
                       std::string& kept, std::string& error) {
  constexpr int kNames = 10000;
  for (int n = 1; n <= kNames; ++n) {
    kept = keptRunPath(path, lastLine, n);
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, kept.c_str(), RENAME_NOREPLACE) == 0) {
      return true;
    }
    if (errno == EEXIST) continue;
    if (errno != EINVAL && errno != ENOSYS) {
      error = reason(errno);
      return false;
    }
#endif
    // A file system that cannot refuse to replace: a second link takes the
    // name only if it is free, then the first goes.
    if (::link(from.c_str(), kept.c_str()) == 0) {
      if (::unlink(from.c_str()) == 0) return true;
      error = reason(errno);
      ::unlink(kept.c_str());
      return false;
    }
    if (errno == EEXIST) continue;
    if (errno != EPERM && errno != EMLINK && errno != ENOSYS && errno != EOPNOTSUPP) {
      error = reason(errno);
      return false;
    }
    // No hard links either (FAT, some network file systems): the name is
    // taken first as an empty file of our own, which the move then replaces.
    const int placeholder = ::open(kept.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (placeholder < 0) {
      if (errno == EEXIST) continue;
      error = reason(errno);
      return false;
    }
    ::close(placeholder);
    if (::rename(from.c_str(), kept.c_str()) == 0) return true;
    error = reason(errno);
    ::unlink(kept.c_str());
    return false;
  }
  error = "every name up to -" + std::to_string(kNames) + " is taken";
  return false;
}

// The bytes of the file at source, copied into a new file beside path and
// kept there; false with the reason, leaving nothing behind.
bool copyUnderNewName(int source, const std::string& path, const std::tm& lastLine,
                      std::string& kept, std::string& error) {
  const std::size_t slash = path.rfind('/');
  std::string temporary =
      (slash == std::string::npos ? "" : path.substr(0, slash + 1)) + ".tennis-keep-XXXXXX";
  Fd copy(::mkostemp(temporary.data(), O_CLOEXEC));
  if (copy.get() < 0) {
    error = reason(errno);
    return false;
  }
  auto fail = [&](int failure) {
    error = reason(failure);
    ::unlink(temporary.c_str());
    return false;
  };
  char buffer[65536];
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(source, buffer, sizeof buffer, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(errno);
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(copy.get(), buffer + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return fail(w < 0 ? errno : EIO);
      done += w;
    }
    at += n;
  }
  // On the disk before the old log is emptied.
  if (::fsync(copy.get()) != 0) return fail(errno);
  if (::close(copy.release()) != 0) return fail(errno);
  if (!placeUnderNewName(temporary, path, lastLine, kept, error)) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

LogOpening openLogFile(const std::string& path, bool keep,
                       const std::function<void()>& beforeKeeping, LogFile& file,
                       std::string& error) {
  // The last run's file once moved aside: held locked until the new one is,
  // so that a start meanwhile finds one of the two held.
  Fd lastRun;
  // A name that moves on under us each time is someone else's doing.
  constexpr int kAttempts = 100;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    // Without O_NONBLOCK a FIFO that nothing reads would hold the game here
    // for ever; with it, such a FIFO fails at once (ENXIO). Once open, writes
    // block as usual. O_APPEND puts each line at the end of the file as it is
    // then, so a file cut short by someone else gets no hole of NUL bytes.
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_CLOEXEC, 0666));
    if (fd.get() < 0) {
      error = errno == ENXIO ? reason(errno) + " (a FIFO that no program reads)" : reason(errno);
      return LogOpening::kFailed;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
      error = reason(errno);
      return LogOpening::kFailed;
    }
    const bool regular = S_ISREG(st.st_mode);
    if (regular) {
      // A second game started in the same directory must not empty the log
      // of the first: the lock is taken before the file is cut, and held to
      // the end.
      switch (lockBothWays(fd.get())) {
        case Lock::kHeld:
          break;
        case Lock::kHeldByGame:
          return LogOpening::kHeldByGame;
        case Lock::kHeldByOther:
          return LogOpening::kHeldByOther;
      }
      // Another start may have moved it aside between our open and our lock:
      // then the file the name leads to now is the one to hold.
      struct stat named {};
      if (::stat(path.c_str(), &named) != 0 || !sameFile(st, named)) continue;
      if (keep && st.st_size > 0) {
        if (beforeKeeping) beforeKeeping();
        std::tm lastLine{};
        localtime_r(&st.st_mtime, &lastLine);
        struct stat link {};
        const bool linked = ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
        std::string kept;
        std::string why;
        if (linked) {
          // The link stays, leading where the player put it; its lines are
          // copied, and only then emptied below.
          Fd reader(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
          struct stat read {};
          if (reader.get() < 0 || ::fstat(reader.get(), &read) != 0 || !sameFile(st, read)) {
            why = reader.get() < 0 ? reason(errno) : "it changed while it was read";
          } else if (copyUnderNewName(reader.get(), path, lastLine, kept, why)) {
            why.clear();
          }
        } else if (placeUnderNewName(path, path, lastLine, kept, why)) {
          why.clear();
          lastRun = std::move(fd);
          continue;
        }
        if (!why.empty()) {
          error = why;
          return LogOpening::kNotKept;
        }
      }
      if (::ftruncate(fd.get(), 0) != 0) {
        error = reason(errno);
        return LogOpening::kFailed;
      }
    }
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) < 0) {
      error = reason(errno);
      return LogOpening::kFailed;
    }
    file.fd = fd.release();
    file.regular = regular;
    return LogOpening::kOpened;
  }
  error = "it was moved or replaced each time the game took it";
  return LogOpening::kFailed;
}

bool writeLogFile(const LogFile& file, const char* bytes, std::size_t size, std::string& error) {
  // One write of the whole line: a FIFO takes it at once (it is far below
  // PIPE_BUF), and a file that fills up part-way is cut back to where the
  // line began.
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(file.fd, bytes + done, size - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    const int failure = n < 0 ? errno : EIO;
    if (done > 0 && file.regular) {
      // O_APPEND left the offset just after our bytes; cut only if nothing
      // was written after them.
      const off_t end = ::lseek(file.fd, 0, SEEK_CUR);
      struct stat st {};
      if (end >= 0 && ::fstat(file.fd, &st) == 0 && st.st_size == end) {
        [[maybe_unused]] const int cut = ::ftruncate(file.fd, end - static_cast<off_t>(done));
      }
    }
    error = reason(failure);
    return false;
  }
  return true;
}

bool closeLogFile(LogFile& file, std::string& error) {
  const bool closed = ::close(file.fd) == 0;
  if (!closed) error = reason(errno);
  file = {};
  return closed;
}

bool enterFolder(const std::string& folder, std::string& error, const char*& what) {
  what = "make";
  // Each folder from the top down; one that is there already is fine.
  for (std::size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
    const std::string part = folder.substr(0, end);
    struct stat status {};
    if (::mkdir(part.c_str(), 0777) != 0 &&
        (errno != EEXIST || ::stat(part.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))) {
      error = std::strerror(errno == EEXIST ? ENOTDIR : errno);
      return false;
    }
    if (end == std::string::npos) break;
  }
  what = "change into";
  if (::chdir(folder.c_str()) != 0) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace quorvalent
