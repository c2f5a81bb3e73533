#include "tests/support/test_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <system_error>

namespace quorvalent::test_support {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "cannot read " << path;
    return {};
  }
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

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

ScratchDir::ScratchDir(std::string_view label) {
  std::string pattern =
      (fs::temp_directory_path() / ("quorvalent-" + std::string(label) + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    // Tests would then write wherever they run: better to stop here.
    throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
  }
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

WorkingDirectory::WorkingDirectory(const fs::path& dir) : previous_(fs::current_path()) {
  fs::current_path(dir);
}

WorkingDirectory::~WorkingDirectory() {
  std::error_code ec;
  fs::current_path(previous_, ec);
  if (ec) ADD_FAILURE() << "cannot go back to " << previous_ << ": " << ec.message();
}

}  // namespace quorvalent::test_support
