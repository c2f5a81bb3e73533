/*
 * Puts results into the log as CR LF lines and turns each way an opening can fail into words for
 * the player. Both creating calls go through open(), differing only in its keep flag. Appending
 * and closing then work on file_, where a negative descriptor means no log is open.
 */
#include "program/results_log.h"

#include <cerrno>
#include <cstring>

namespace quorvalent {
namespace {

// Far more than the longest line the game writes (41 bytes); CR LF follows.
constexpr std::size_t kMaxLine = 126;

}  // namespace

bool ResultsLog::create(const std::string& path, std::string& error) {
  return open(path, false, error);
}

bool ResultsLog::createKeepingLastRun(const std::string& path, std::string& error) {
  return open(path, true, error);
}

bool ResultsLog::open(const std::string& path, bool keep, std::string& error) {
  close();
  std::string reason;
  switch (openLogFile(path, keep, beforeKeeping, file_, reason)) {
    case LogOpening::kOpened:
      return true;
    case LogOpening::kFailed:
      error = reason;
      break;
    case LogOpening::kHeldByGame:
      error = "it is in use by another game running in this directory";
      break;
    case LogOpening::kHeldByOther:
      error = "it is locked by another program";
      break;
    case LogOpening::kNotKept:
      error = "its last run's lines cannot be kept (" + reason + "), so it is left as it was";
      break;
  }
  return false;
}

bool ResultsLog::appendLine(std::string_view cp866, std::string& error) {
  if (file_.fd < 0) {
    error = std::strerror(EBADF);
    return false;
  }
  // Checked before the copy: 126 bytes just fit beside the line end in the 128-byte buffer.
  if (cp866.size() > kMaxLine) {
    error = std::strerror(EINVAL);
    return false;
  }
  char line[kMaxLine + 2];
  const std::size_t size = cp866.size();
  std::memcpy(line, cp866.data(), size);
  // Joined to the text so that both go out in one call: 41 bytes are handed over as 43.
  std::memcpy(line + size, "\r\n", 2);
  return writeLogFile(file_, line, size + 2, error);
}

bool ResultsLog::close(std::string& error) {
  // Nothing open counts as success and leaves error untouched.
  if (file_.fd < 0) return true;
  return closeLogFile(file_, error);
}

// Drops the reason of a failed close; a caller that must report it uses the other overload.
void ResultsLog::close() {
  std::string ignored;
  close(ignored);
}

}  // namespace quorvalent
