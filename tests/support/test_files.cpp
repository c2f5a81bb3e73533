/*
 * Reports failed reads and writes as non-fatal test failures, so the caller runs on, and puts
 * directories back in destructors, which use error codes because they must not throw.
 */
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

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
  // Stream buffer iterators skip no whitespace, as formatted reading would.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes, so a write that fails only then still shows in the check below.
  out.close();
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

ScratchDir::ScratchDir(std::string_view label) : path_(makeScratchDirectory(label)) {}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

// The old directory is stored before the change; the destructor needs it.
WorkingDirectory::WorkingDirectory(const fs::path& dir) : previous_(fs::current_path()) {
  fs::current_path(dir);
}

WorkingDirectory::~WorkingDirectory() {
  std::error_code ec;
  fs::current_path(previous_, ec);
  if (ec) ADD_FAILURE() << "cannot go back to " << previous_ << ": " << ec.message();
}

}  // namespace quorvalent::test_support
