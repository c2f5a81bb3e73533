/*
 * Finds a free screenshot name by trying the numbers upwards from 1, so a gap left by a deleted
 * picture is filled first. Nothing is created here, so the name is not reserved.
 */
#include "platform/os/screenshot_name.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace quorvalent {

std::string nextScreenshotPath(const std::string& dir) {
  for (int number = 1; number <= 9999; ++number) {
    char name[32];
    std::snprintf(name, sizeof name, "quorvalent-%04d.png", number);
    const std::filesystem::path path = std::filesystem::path(dir) / name;
    std::error_code error;
    // symlink_status: a dangling link still takes the name.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, error))) {
      return path.string();
    }
  }
  return {};
}

}  // namespace quorvalent
