// The window's settings file: a few name=value lines, read at start and
// written whenever the player changes one in the window.
#include "platform/sdl/settings_file.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "platform/os/settings_path.h"

namespace quorvalent {
namespace {

// A file larger than this is not a settings file of ours.
constexpr std::size_t kLargestFile = 4096;

// Accepts plain decimal digits only: from_chars takes no leading space or plus sign, and the check
// of the end pointer refuses a tail such as the x in "3x". A number too big for int comes back as
// an error. The caller's value is written only on success.
bool parseNumber(std::string_view text, int lowest, int highest, int& value) {
  int number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return false;
  if (number < lowest || number > highest) return false;
  value = number;
  return true;
}

// The match is exact, case included, so "On" is refused and value keeps what it had.
bool parseSwitch(std::string_view text, std::string_view on, std::string_view off, bool& value) {
  if (text == on || text == off) {
    value = text == on;
    return true;
  }
  return false;
}

// The result is a view into the caller's text, so it must not outlive it. Dropping the trailing \r
// lets files with Windows line ends parse.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

// Takes either kind of slash. A bare file name gives an empty string, for which saveSettings makes
// no folder.
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

// Names and words here must match those parseSettings accepts, since one unknown line makes it
// refuse the whole file.
std::string settingsText(const Settings& settings) {
  std::string text = "# Quorvalent Tennis: the window's settings, kept between runs.\n";
  text += "speed=" + std::to_string(settings.speed) + "\n";
  text += std::string("sound=") + (settings.sound ? "on" : "off") + "\n";
  text += std::string("hints=") + (settings.hints ? "shown" : "hidden") + "\n";
  text +=
      "scale=" + (settings.scale == 0 ? std::string("fit") : std::to_string(settings.scale)) + "\n";
  text += std::string("fullscreen=") + (settings.fullscreen ? "on" : "off") + "\n";
  return text;
}

bool parseSettings(std::string_view text, Settings& settings, std::string& why) {
  // Filled apart from the caller's settings, which stay untouched when a line is refused. It
  // starts from the defaults, not from what the caller passed in.
  Settings read;
  int number = 0;
  for (std::size_t start = 0; start < text.size();) {
    ++number;
    // A last line without a newline ends at the text's end; start then passes the size and the
    // loop stops.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = trimmed(text.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line.front() == '#') continue;
    const std::size_t equals = line.find('=');
    const std::string_view name =
        trimmed(equals == std::string_view::npos ? line : line.substr(0, equals));
    const std::string_view value =
        equals == std::string_view::npos ? std::string_view() : trimmed(line.substr(equals + 1));
    // A line without an equals sign is refused, even when it is the name of a setting.
    bool understood = equals != std::string_view::npos;
    if (!understood) {
    } else if (name == "speed") {
      understood = parseNumber(value, Settings::kLowestSpeed, Settings::kHighestSpeed, read.speed);
    } else if (name == "sound") {
      understood = parseSwitch(value, "on", "off", read.sound);
    } else if (name == "hints") {
      understood = parseSwitch(value, "shown", "hidden", read.hints);
    } else if (name == "scale") {
      // The comma expression stores 0 and yields true. "scale=0" itself is refused, as the range
      // starts at 1.
      understood = value == "fit" ? (read.scale = 0, true)
                                  : parseNumber(value, 1, Settings::kLargestScale, read.scale);
    } else if (name == "fullscreen") {
      understood = parseSwitch(value, "on", "off", read.fullscreen);
    } else {
      understood = false;
    }
    if (!understood) {
      why = "line " + std::to_string(number) + " is not a setting of the game";
      return false;
    }
  }
  settings = read;
  return true;
}

Settings loadSettings(const std::string& path, std::string& error) {
  error.clear();
  Settings settings;
  if (path.empty()) return settings;
  std::FILE* file = openSettingsFile(path, "rb");
  if (file == nullptr) {
    if (errno != ENOENT) {
      error = "cannot read the settings in " + path + " (" + std::strerror(errno) +
              "); the defaults are used";
    }
    return settings;
  }
  // One byte more than the limit: a file of 4096 bytes passes, while a longer one fills 4097 and
  // is told apart without reading the rest.
  std::string text(kLargestFile + 1, '\0');
  const std::size_t size = std::fread(text.data(), 1, text.size(), file);
  const bool failed = std::ferror(file) != 0;
  // Kept before fclose, which may change errno.
  const int failure = errno;
  std::fclose(file);
  text.resize(size);
  std::string why;
  if (failed) {
    error = "cannot read the settings in " + path + " (" + std::strerror(failure) +
            "); the defaults are used";
  } else if (size > kLargestFile) {
    error = "the settings in " + path + " are too long to be ours; the defaults are used";
  } else if (!parseSettings(text, settings, why)) {
    error = "the settings in " + path + " are not understood (" + why + "); the defaults are used";
    settings = Settings{};
  }
  return settings;
}

bool saveSettings(const std::string& path, const Settings& settings, std::string& error) {
  // Reads errno at the moment it is called, so each caller must have the failing step's code still
  // in place.
  const auto fail = [&](const char* what) {
    error = std::string("cannot ") + what + " the settings in " + path + " (" +
            std::strerror(errno) + ")";
    return false;
  };
  if (path.empty()) {
    error = "no folder for the settings is known (no HOME or APPDATA)";
    return false;
  }
  const std::string folder = folderOf(path);
  if (!folder.empty() && !makeSettingsFolder(folder)) return fail("keep");
  // Written beside the real file, so a write that fails halfway leaves the old settings as they
  // were.
  const std::string fresh = path + ".new";
  std::FILE* file = openSettingsFile(fresh, "wb");
  if (file == nullptr) return fail("write");
  const std::string text = settingsText(settings);
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  const int failure = errno;
  // fclose comes first in the condition so that the file is closed even after a short write. It
  // also flushes, so a full disk may show only here.
  if (std::fclose(file) != 0 || !written) {
    // The write failed first, so its reason is reported rather than one from fclose.
    if (!written) errno = failure;
    const int saved = errno;
    std::remove(fresh.c_str());
    errno = saved;
    return fail("write");
  }
  if (!replaceSettingsFile(fresh, path)) {
    // remove may overwrite errno, which fail still has to report.
    const int saved = errno;
    std::remove(fresh.c_str());
    errno = saved;
    return fail("write");
  }
  return true;
}

}  // namespace quorvalent
