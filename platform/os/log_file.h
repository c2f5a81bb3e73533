#pragma once

#include <cstddef>
#include <ctime>
#include <functional>
#include <string>

namespace quorvalent {

// The results log's file as each system opens, locks, writes and closes it
// (posix/log_file.cpp, windows/log_file.cpp). The lines, and what a failure
// to take the file tells the player, are the log's own
// (program/results_log.cpp).
struct LogFile {
  int fd = -1;
  bool regular = false;  // a plain file, which can be cut back
};

enum class LogOpening {
  kOpened,
  kFailed,       // the system's reason, or one of its own
  kHeldByGame,   // another game running in this directory holds it
  kHeldByOther,  // another program locks it
  kNotKept,      // the last run's lines cannot be kept (the reason why): left as it was
};

// Opens the file at path for writing at its end, created empty or emptied,
// and holds it for this run alone. With keep, an old file that holds lines
// is first kept under the name keptRunPath gives (beforeKeeping runs once
// it is found worth keeping).
LogOpening openLogFile(const std::string& path, bool keep,
                       const std::function<void()>& beforeKeeping, LogFile& file,
                       std::string& reason);
// The bytes at the end of the file in one write, whole or not at all: a
// write that stops part-way is cut back to where it began; false with the
// system's reason.
bool writeLogFile(const LogFile& file, const char* bytes, std::size_t size, std::string& reason);
// False with the system's reason if the close failed; the file is closed either way.
bool closeLogFile(LogFile& file, std::string& reason);

// The name an old log is kept under beside path: tennis.dat written last at
// 15:56:42 on 20 December 2026 is tennis-2026-12-20-155642.dat, the second
// of that second tennis-2026-12-20-155642-2.dat. (Plain text, not
// std::filesystem: the page links this file and never keeps a run.)
inline std::string keptRunPath(const std::string& path, const std::tm& lastLine, int n) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot <= start) dot = path.size();  // no extension, or ".name"
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "-%Y-%m-%d-%H%M%S", &lastLine);
  std::string name = path.substr(0, dot) + stamp;
  if (n > 1) {
    name += '-';
    name += std::to_string(n);
  }
  return name + path.substr(dot);
}

// Makes the folder (and those above it) where missing and enters it; false
// with the system's reason and what failed ("make" or "change into").
bool enterFolder(const std::string& folder, std::string& error, const char*& what);

}  // namespace quorvalent
