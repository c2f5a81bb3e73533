#include "program/results_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quorvalent {
namespace {

std::string reason(int error_number) {
  return std::strerror(error_number);
}

}  // namespace

bool ResultsLog::create(const std::string& path, std::string& error) {
  close();
  // Without O_NONBLOCK a FIFO that nothing reads would hold the game here
  // for ever; with it, such a FIFO fails at once (ENXIO). Once open, writes
  // block as usual.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = errno == ENXIO ? reason(errno) + " (a FIFO that no program reads)" : reason(errno);
    return false;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0 ||
      (file_ = ::fdopen(fd, "wb")) == nullptr) {
    error = reason(errno);
    ::close(fd);
    return false;
  }
  return true;
}

bool ResultsLog::appendLine(std::string_view cp866, std::string& error) {
  if (file_ == nullptr) {
    error = reason(EBADF);
    return false;
  }
  errno = 0;
  const bool written = std::fwrite(cp866.data(), 1, cp866.size(), file_) == cp866.size() &&
                       std::fwrite("\r\n", 1, 2, file_) == 2 && std::fflush(file_) == 0;
  if (!written) {
    error = reason(errno != 0 ? errno : EIO);
    return false;
  }
  return true;
}

bool ResultsLog::close(std::string& error) {
  if (file_ == nullptr) return true;
  errno = 0;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!closed) error = reason(errno != 0 ? errno : EIO);
  return closed;
}

void ResultsLog::close() {
  std::string ignored;
  close(ignored);
}

}  // namespace quorvalent
