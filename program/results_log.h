#pragma once

#include <cstdio>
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

  // Creates the file empty (truncating an old one); false with the system's reason.
  bool create(const std::string& path, std::string& error);
  // One line plus CR LF, flushed; false with the system's reason.
  bool appendLine(std::string_view cp866, std::string& error);
  // Closes the file; false with the system's reason if the close failed.
  bool close(std::string& error);
  void close();
  bool isOpen() const { return file_ != nullptr; }

 private:
  std::FILE* file_ = nullptr;
};

}  // namespace quorvalent
