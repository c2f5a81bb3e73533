#pragma once

#include <cstdint>
#include <ostream>
#include <streambuf>
#include <string>

namespace quorvalent::replay {

// A file written through a stream that remembers why it failed, for
// messages that name the reason: std::ofstream does not say.
class OutputFile final : public std::ostream {
 public:
  // Each flush ends a whole piece (a script line): when a write fails half-
  // way, a regular file is cut back to the end of the last whole piece.
  enum class Pieces { kAny, kWholeFlushes };

  OutputFile() : std::ostream(&buffer_) {}
  explicit OutputFile(Pieces pieces) : std::ostream(&buffer_) {
    buffer_.whole = pieces == Pieces::kWholeFlushes;
  }
  ~OutputFile() override;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Opens path with open(2)'s flags (O_WRONLY and O_CLOEXEC are added);
  // false with the reason.
  bool open(const std::string& path, int flags);
  // Flushes and closes; false when anything written has failed.
  bool close();
  // Why the file failed: the system's message.
  const std::string& reason() const { return buffer_.reason; }

 private:
  struct Buffer final : std::streambuf {
    int fd = -1;
    bool whole = false;
    std::string pending;
    uint64_t wholeBytes = 0;  // written up to the last flush
    uint64_t writtenBytes = 0;
    std::string reason;

    bool fail(int error);
    bool writePending();
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;
  };
  Buffer buffer_;
};

// Why a stream failed, when it is an OutputFile; else a plain word.
std::string failureReason(const std::ostream& out);

}  // namespace quorvalent::replay
