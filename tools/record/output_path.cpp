/*
 * Decides whether a recording may be written to a path and words the refusal if not. The path is
 * resolved through its links to where a write would land, then compared with the run directory and
 * the game's file names; tennis.dat is also compared by inode, which catches a hard link under
 * another name. The checks on the game's files come before the one that force lifts, so force does
 * not override them.
 */
#include "tools/record/output_path.h"

#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace quorvalent::record {
namespace {

namespace fs = std::filesystem;

// The name the game's PrintScreen gives its pictures: quorvalent-0001.png
// to quorvalent-9999.png.
bool isScreenshotName(std::string_view name) {
  constexpr std::string_view kStart = "quorvalent-";
  constexpr std::string_view kEnd = ".png";
  // The exact length, 11 + 4 + 4 = 19, leaves four places for the digits and keeps name[i] in
  // range.
  if (name.size() != kStart.size() + 4 + kEnd.size() || !name.starts_with(kStart) ||
      !name.ends_with(kEnd)) {
    return false;
  }
  for (std::size_t i = kStart.size(); i < kStart.size() + 4; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
  }
  return true;
}

// Where writing to path ends up: its symbolic links followed, also one that
// leads to a file not yet there, which writing would create.
fs::path destination(const fs::path& path) {
  std::error_code ec;
  fs::path p = fs::absolute(path, ec);
  // The cap ends a ring of links that point at each other.
  for (int links = 0; links < 40 && fs::is_symlink(fs::symlink_status(p, ec)); ++links) {
    const fs::path target = fs::read_symlink(p, ec);
    if (ec) break;
    // A relative target counts from the link's own directory.
    p = target.is_absolute() ? target : p.parent_path() / target;
  }
  return fs::weakly_canonical(p, ec);
}

bool sameFile(const char* a, const char* b) {
  // A missing file makes stat fail, so a tennis.dat not yet there is caught by name alone.
  struct stat sa {};
  struct stat sb {};
  return ::stat(a, &sa) == 0 && ::stat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace

std::optional<std::string> refusedOutput(const std::string& path, bool force) {
  std::error_code ec;
  const fs::path runDir = fs::weakly_canonical(fs::current_path(ec), ec);
  const fs::path to = destination(path);
  const std::string name = to.filename().string();
  const bool inRunDir = to.parent_path() == runDir;
  if ((inRunDir && name == "tennis.dat") || sameFile(path.c_str(), "tennis.dat")) {
    return path +
           " would write over the game's results log tennis.dat, which the game empties "
           "as it starts";
  }
  if (inRunDir && isScreenshotName(name)) {
    return path + " would write over a PrintScreen picture of the game (quorvalent-NNNN.png)";
  }
  // Only a regular file needs force; a device such as /dev/null passes.
  struct stat st {};
  if (!force && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    return path + " exists; --force replaces it";
  }
  return std::nullopt;
}

}  // namespace quorvalent::record
