#pragma once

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
  // alone; false with the system's reason, or because another game holds it.
  bool create(const std::string& path, std::string& error);
  // One line plus CR LF at the end of the file, whole or not at all; false
  // with the system's reason.
  bool appendLine(std::string_view cp866, std::string& error);
  // Closes the file; false with the system's reason if the close failed.
  bool close(std::string& error);
  void close();
  bool isOpen() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  bool regular_ = false;  // a plain file, which can be cut back
};

}  // namespace quorvalent
