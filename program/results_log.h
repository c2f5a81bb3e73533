#pragma once

#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>

namespace quorvalent {

// The results log "tennis.dat": one CP866 line per game, ended by CR LF.
// Each line reaches the file as soon as it is complete, so a run that ends
// abruptly keeps every game already logged.
class ResultsLog {
 public:
  ResultsLog() = default;
  ResultsLog(const ResultsLog&) = delete;
  ResultsLog& operator=(const ResultsLog&) = delete;
  ~ResultsLog() { close(); }

  // Creates the file empty (truncating an old one) and holds it for this run
  // alone; false with the system's reason, or because another game or
  // another program holds it.
  bool create(const std::string& path, std::string& error);
  // The same, but an old log that holds lines is first moved aside, under
  // the lock the game holds, as tennis-DATE-TIME.dat beside it (the time of
  // its last line; -2, -3 ... after a name already taken), so that no run
  // is lost. A symbolic link's target is copied there and then emptied.
  // When it cannot be kept the old log is left as it was, and false.
  bool createKeepingLastRun(const std::string& path, std::string& error);
  // For tests: runs after the old log was found worth keeping and before it moves.
  std::function<void()> beforeKeeping;
  // One line plus CR LF at the end of the file, whole or not at all; false
  // with the system's reason.
  bool appendLine(std::string_view cp866, std::string& error);
  // Closes the file; false with the system's reason if the close failed.
  bool close(std::string& error);
  void close();
  bool isOpen() const { return fd_ >= 0; }

 private:
  bool open(const std::string& path, bool keep, std::string& error);

  int fd_ = -1;
  bool regular_ = false;  // a plain file, which can be cut back
};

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
