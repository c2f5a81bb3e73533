// The Windows side of the test files: no mkdtemp there, so a random name
// that the directory's creation proves new.
#include <random>
#include <string>
#include <system_error>

#include "tests/support/test_files.h"

namespace quorvalent::test_support {

namespace fs = std::filesystem;

fs::path makeScratchDirectory(std::string_view label) {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path path = fs::temp_directory_path() /
                          ("quorvalent-" + std::string(label) + "-" + std::to_string(random()));
    if (fs::create_directory(path)) return path;
  }
  throw std::system_error(EEXIST, std::generic_category(), "no new scratch directory");
}

}  // namespace quorvalent::test_support
