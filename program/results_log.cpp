#include "program/results_log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quorvalent {
namespace {

std::string reason(int error_number) {
  return std::strerror(error_number);
}

// Far more than the longest line the game writes (41 bytes); CR LF follows.
constexpr std::size_t kMaxLine = 126;

}  // namespace

bool ResultsLog::create(const std::string& path, std::string& error) {
  close();
  // Without O_NONBLOCK a FIFO that nothing reads would hold the game here
  // for ever; with it, such a FIFO fails at once (ENXIO). Once open, writes
  // block as usual. O_APPEND puts each line at the end of the file as it is
  // then, so a file cut short by someone else gets no hole of NUL bytes.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = errno == ENXIO ? reason(errno) + " (a FIFO that no program reads)" : reason(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    error = reason(errno);
    ::close(fd);
    return false;
  }
  regular_ = S_ISREG(st.st_mode);
  if (regular_) {
    // A second game started in the same directory must not empty the log of
    // the first: the lock is taken before the file is cut, and held to the
    // end. Where the file system has no locks the game plays without one.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
      error = "it is in use by another game running in this directory";
      ::close(fd);
      return false;
    }
    if (::ftruncate(fd, 0) != 0) {
      error = reason(errno);
      ::close(fd);
      return false;
    }
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
    error = reason(errno);
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

bool ResultsLog::appendLine(std::string_view cp866, std::string& error) {
  if (fd_ < 0) {
    error = reason(EBADF);
    return false;
  }
  // One write of the whole line: a FIFO takes it at once (it is far below
  // PIPE_BUF), and a file that fills up part-way is cut back to where the
  // line began.
  if (cp866.size() > kMaxLine) {
    error = reason(EINVAL);
    return false;
  }
  char line[kMaxLine + 2];
  const std::size_t size = cp866.size();
  std::memcpy(line, cp866.data(), size);
  std::memcpy(line + size, "\r\n", 2);
  const std::size_t total = size + 2;
  std::size_t done = 0;
  while (done < total) {
    const ssize_t n = ::write(fd_, line + done, total - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    const int failure = n < 0 ? errno : EIO;
    if (done > 0 && regular_) {
      // O_APPEND left the offset just after our bytes; cut only if nothing
      // was written after them.
      const off_t end = ::lseek(fd_, 0, SEEK_CUR);
      struct stat st {};
      if (end >= 0 && ::fstat(fd_, &st) == 0 && st.st_size == end) {
        [[maybe_unused]] const int cut = ::ftruncate(fd_, end - static_cast<off_t>(done));
      }
    }
    error = reason(failure);
    return false;
  }
  return true;
}

bool ResultsLog::close(std::string& error) {
  if (fd_ < 0) return true;
  const bool closed = ::close(fd_) == 0;
  fd_ = -1;
  if (!closed) error = reason(errno);
  return closed;
}

void ResultsLog::close() {
  std::string ignored;
  close(ignored);
}

}  // namespace quorvalent
