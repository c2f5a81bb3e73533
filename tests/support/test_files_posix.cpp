// The POSIX side of the test files: mkdtemp and flock.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "tests/support/test_files.h"

namespace quorvalent::test_support {

namespace fs = std::filesystem;

bool fileLocksHold(const fs::path& dir) {
  const fs::path probe = dir / ".lock-probe";
  const int first = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  const int second = ::open(probe.c_str(), O_WRONLY | O_CLOEXEC);
  const bool hold = first >= 0 && second >= 0 && ::flock(first, LOCK_EX | LOCK_NB) == 0 &&
                    ::flock(second, LOCK_EX | LOCK_NB) != 0;
  if (first >= 0) ::close(first);
  if (second >= 0) ::close(second);
  std::error_code ignored;
  fs::remove(probe, ignored);
  return hold;
}

fs::path makeScratchDirectory(std::string_view label) {
  std::string pattern =
      (fs::temp_directory_path() / ("quorvalent-" + std::string(label) + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    // Tests would then write wherever they run: better to stop here.
    throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
  }
  return pattern;
}

}  // namespace quorvalent::test_support
