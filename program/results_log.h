#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/os/log_file.h"

namespace quorvalent {

// The results log "tennis.dat": one CP866 line per game, ended by CR LF.
// Each line reaches the file as soon as it is complete, so a run that ends
// abruptly keeps every game already logged. The same bytes on every system;
// the file itself is each system's (platform/os/log_file.h).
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
  bool isOpen() const { return file_.fd >= 0; }

 private:
  bool open(const std::string& path, bool keep, std::string& error);

  LogFile file_;
};

}  // namespace quorvalent
