#pragma once

// What tests that touch the file system share: a scratch directory of their
// own, a guard for the current directory, and files as bytes.

#include <filesystem>
#include <string>
#include <string_view>

namespace quorvalent::test_support {

// The whole file, byte for byte; a file that cannot be read fails the test.
std::string readFile(const std::filesystem::path& path);
// Writes the bytes as they are; a file that cannot be written fails the test.
void writeFile(const std::filesystem::path& path, std::string_view bytes);

// Whether a lock on a file in dir keeps a second open file from taking it
// (Node's file system under WebAssembly grants every lock). POSIX systems only.
bool fileLocksHold(const std::filesystem::path& dir);

// A new, empty directory under the temporary directory, its name holding the label.
std::filesystem::path makeScratchDirectory(std::string_view label);

// A fresh, empty directory under the temporary directory, removed with all it
// holds when the guard goes. The label is part of its name, for a reader.
class ScratchDir {
 public:
  explicit ScratchDir(std::string_view label = "test");
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// The current directory is dir until the guard goes, then the one before,
// also when the test fails or throws half-way.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::filesystem::path& dir);
  ~WorkingDirectory();
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  std::filesystem::path previous_;
};

}  // namespace quorvalent::test_support
