// Where a POSIX desktop keeps a program's settings: the XDG base directories.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/os/settings_path.h"

namespace quorvalent {

std::string settingsPath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string folder;
  // Only an absolute path is accepted here and for HOME, so the result never depends on the
  // current directory.
  if (config != nullptr && config[0] == '/') {
    folder = config;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    folder = std::string(home) + "/.config";
  } else {
    return "";
  }
  return folder + "/quorvalent-tennis/settings.ini";
}

std::FILE* openSettingsFile(const std::string& path, const char* mode) {
  return std::fopen(path.c_str(), mode);
}

// Recurses upwards until a folder exists, then makes the missing ones on the way back down.
bool makeSettingsFolder(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return true;
    // stat succeeded, so errno must be set by hand for the caller.
    errno = ENOTDIR;
    return false;
  }
  const std::size_t slash = path.find_last_of('/');
  // A slash at 0, as in /a, means the parent is the root, which needs no making.
  if (slash != std::string::npos && slash > 0 && !makeSettingsFolder(path.substr(0, slash))) {
    return false;
  }
  // Another process may make the folder after the stat above, hence EEXIST passes.
  return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

bool replaceSettingsFile(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace quorvalent
