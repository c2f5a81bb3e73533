#include "program/results_log.h"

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
  errno = 0;
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) {
    error = reason(errno);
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
