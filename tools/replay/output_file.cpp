/*
 * Gathers a stream's output in memory and passes it to a file descriptor with write(2), keeping
 * the first error as text. Bytes collect in pending and go out once 64 KB have gathered, on a
 * flush or at close. The first failure sticks: nothing more is written, and close reports it.
 */
#include "tools/replay/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quorvalent::replay {
namespace {

constexpr std::size_t kBufferBytes = 1 << 16;

}  // namespace

// The result is lost here, so a caller that must know whether the data arrived calls close itself.
OutputFile::~OutputFile() {
  close();
}

bool OutputFile::open(const std::string& path, int flags) {
  buffer_.fd = ::open(path.c_str(), flags | O_WRONLY | O_CLOEXEC, 0666);
  if (buffer_.fd < 0) {
    buffer_.fail(errno);
    setstate(std::ios::badbit);
    return false;
  }
  return true;
}

bool OutputFile::close() {
  // A second close finds fd at -1 and repeats the earlier verdict.
  if (buffer_.fd < 0) return reason().empty();
  flush();
  if (::close(buffer_.fd) != 0 && buffer_.reason.empty()) buffer_.fail(errno);
  buffer_.fd = -1;
  if (!buffer_.reason.empty()) setstate(std::ios::badbit);
  return buffer_.reason.empty();
}

bool OutputFile::Buffer::fail(int error) {
  if (reason.empty()) reason = std::strerror(error);
  pending.clear();
  // A piece written in part would read as a bad line: it goes again.
  if (whole && fd >= 0 && writtenBytes != wholeBytes) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        ::ftruncate(fd, static_cast<off_t>(wholeBytes)) == 0) {
      writtenBytes = wholeBytes;
    }
  }
  return false;
}

bool OutputFile::Buffer::writePending() {
  if (!reason.empty() || fd < 0) {
    pending.clear();
    return false;
  }
  std::size_t done = 0;
  while (done < pending.size()) {
    const ssize_t n = ::write(fd, pending.data() + done, pending.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write that takes 0 bytes counts as an I/O error, or the loop would not end.
    if (n <= 0) return fail(n < 0 ? errno : EIO);
    done += static_cast<std::size_t>(n);
    writtenBytes += static_cast<uint64_t>(n);
  }
  pending.clear();
  return true;
}

OutputFile::Buffer::int_type OutputFile::Buffer::overflow(int_type c) {
  if (!reason.empty()) return traits_type::eof();
  // No character to store is still a success, which not_eof tells the stream.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  pending += traits_type::to_char_type(c);
  if (pending.size() >= kBufferBytes && !writePending()) return traits_type::eof();
  return c;
}

std::streamsize OutputFile::Buffer::xsputn(const char* s, std::streamsize n) {
  if (!reason.empty()) return 0;
  pending.append(s, static_cast<std::size_t>(n));
  if (pending.size() >= kBufferBytes && !writePending()) return 0;
  return n;
}

int OutputFile::Buffer::sync() {
  if (!writePending()) return -1;
  // Only a flush moves this mark. A piece of 70000 bytes goes out early from xsputn, leaving
  // writtenBytes at 70000 and wholeBytes at 0 until its flush.
  wholeBytes = writtenBytes;
  return 0;
}

std::string failureReason(const std::ostream& out) {
  if (const auto* file = dynamic_cast<const OutputFile*>(&out); file && !file->reason().empty()) {
    return file->reason();
  }
  return "the stream failed";
}

}  // namespace quorvalent::replay
