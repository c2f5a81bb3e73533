// The window's settings file: its text both ways, and files that are not
// there, not ours, unreadable or unwritable.
#include "platform/sdl/settings_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/os/settings_path.h"
#include "tests/support/test_files.h"

namespace quorvalent {
namespace {

using test_support::ScratchDir;

// Builds a Settings from its five values in one expression, for the tables and checks below. A
// field added to Settings keeps its default here until it gets a parameter, and the tests would
// then not exercise it.
Settings with(int speed, bool sound, bool hints, int scale, bool fullscreen) {
  Settings settings;
  settings.speed = speed;
  settings.sound = sound;
  settings.hints = hints;
  settings.scale = scale;
  settings.fullscreen = fullscreen;
  return settings;
}

struct ParseCase {
  const char* text;
  bool understood;
  Settings settings;  // when understood
  const char* why;    // otherwise, in part
};

// The rows pin the defaults as well: a key missing from the text takes its default, so "speed=4"
// alone must give sound and hints on, scale 0 and no fullscreen, and the row without a speed must
// give 1.
TEST(SettingsFile, ReadsWhatItWritesAndNothingElse) {
  const Settings defaults;
  const ParseCase cases[] = {
      {"", true, defaults, ""},
      {"# only a comment\n\n", true, defaults, ""},
      {"speed=4\n", true, with(4, true, true, 0, false), ""},
      {"speed = 3\r\nsound=off\r\n", true, with(3, false, true, 0, false), ""},
      {"hints=hidden\nscale=2\nfullscreen=on", true, with(1, true, false, 2, true), ""},
      {"scale=fit\n", true, defaults, ""},
      {"speed=5\n", false, {}, "line 1"},
      {"speed=0\n", false, {}, "line 1"},
      {"speed=2x\n", false, {}, "line 1"},
      {"\nsound=loud\n", false, {}, "line 2"},
      {"scale=9\n", false, {}, "line 1"},
      {"colour=green\n", false, {}, "line 1"},
      {"speed\n", false, {}, "line 1"},
      {"\x7F"
       "ELF\x02\x01",
       false,
       {},
       "line 1"},
  };
  for (const ParseCase& c : cases) {
    // Each field starts away from its default, so text that is understood must set all five and
    // not merge into what was there: the empty text has to bring speed 2 back to 1.
    Settings settings = with(2, false, false, 3, true);  // untouched on a failure
    std::string why;
    EXPECT_EQ(parseSettings(c.text, settings, why), c.understood) << c.text;
    if (c.understood) {
      EXPECT_EQ(settings, c.settings) << c.text;
    } else {
      EXPECT_EQ(settings, with(2, false, false, 3, true)) << c.text;
      EXPECT_NE(why.find(c.why), std::string::npos) << c.text << ": " << why;
    }
  }
  // The way back starts from defaults, so a field settingsText left out would show in the second
  // entry, where all five differ from them.
  for (const Settings& settings :
       {defaults, with(4, false, false, 3, true), with(2, true, false, 0, false)}) {
    Settings read;
    std::string why;
    ASSERT_TRUE(parseSettings(settingsText(settings), read, why)) << settingsText(settings) << why;
    EXPECT_EQ(read, settings) << settingsText(settings);
  }
}

TEST(SettingsFile, AFileThatIsNotThereGivesTheDefaultsQuietly) {
  ScratchDir dir("settings");
  // A load that goes well has to empty the error, not just leave it alone.
  std::string error = "left over";
  EXPECT_EQ(loadSettings((dir / "none" / "settings.ini").string(), error), Settings{});
  EXPECT_EQ(error, "");
}

TEST(SettingsFile, IsWrittenWholeAndReadBack) {
  ScratchDir dir("settings");
  // The folders are made as needed.
  const std::string path = (dir / "config" / "quorvalent-tennis" / "settings.ini").string();
  // No field has its default value, so a load that fell back to the defaults could not pass for a
  // good one.
  const Settings chosen = with(3, false, false, 2, true);
  std::string error;
  ASSERT_TRUE(saveSettings(path, chosen, error)) << error;
  EXPECT_EQ(loadSettings(path, error), chosen);
  EXPECT_EQ(error, "");
  EXPECT_EQ(test_support::readFile(path), settingsText(chosen));
  // The second save goes over an existing file, and nothing of the first choice may be left in it.
  ASSERT_TRUE(saveSettings(path, Settings{}, error)) << error;
  EXPECT_EQ(loadSettings(path, error), Settings{});
  EXPECT_FALSE(std::filesystem::exists(path + ".new"));
}

// Bad or unreadable: the defaults and one line that names the file.
TEST(SettingsFile, ABadOrUnreadableFileGivesTheDefaultsAndOneLine) {
  ScratchDir dir("settings");
  const std::string bad = (dir / "bad.ini").string();
  // The good first line is dropped with the bad second one: speed 4 must not survive into the
  // result.
  test_support::writeFile(bad, "speed=4\nsound=maybe\n");
  const std::string huge = (dir / "huge.ini").string();
  // One long comment line, which is valid text when short, so it is the length that has to be
  // refused.
  test_support::writeFile(huge, std::string(100'000, '#'));
  const std::string folder = (dir / "folder.ini").string();
  // Unlike a path with nothing there, a folder in the file's place has to be reported.
  std::filesystem::create_directory(folder);
  for (const std::string& path : {bad, huge, folder}) {
    std::string error;
    EXPECT_EQ(loadSettings(path, error), Settings{}) << path;
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find("defaults"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

TEST(SettingsFile, AnUnwritablePlaceIsOneLineAndLeavesNothing) {
  ScratchDir dir("settings");
  test_support::writeFile(dir / "file", "not a folder");
  // The folders cannot be made here, since a plain file stands where one of them would go.
  const std::string under_a_file = (dir / "file" / "quorvalent-tennis" / "settings.ini").string();
  std::filesystem::create_directory(dir / "taken.ini");  // a folder where the file would go
  const std::string taken = (dir / "taken.ini").string();
  for (const std::string& path : {under_a_file, taken}) {
    std::string error;
    EXPECT_FALSE(saveSettings(path, with(4, true, true, 0, false), error)) << path;
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    // The scratch folder around taken.ini can be written to, so a ".new" file could be made there
    // before the save fails; it has to be gone afterwards.
    EXPECT_FALSE(std::filesystem::exists(path + ".new")) << path;
  }
  std::string error;
  // An empty path is what settingsPath gives when there is no home folder, as the last test shows;
  // saving to it must fail with a message.
  EXPECT_FALSE(saveSettings("", Settings{}, error));
  EXPECT_NE(error, "");
}

// The XDG rule: $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
TEST(SettingsFile, IsKeptWhereTheDesktopKeepsSettings) {
  // Copies the value, as later setenv calls may invalidate getenv's pointer. "\x01" marks a
  // variable that was not set, which an empty string could not do, being a value a variable can
  // have.
  const auto keep = [](const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string("\x01") : std::string(value);
  };
  const std::string config = keep("XDG_CONFIG_HOME");
  const std::string home = keep("HOME");
  const auto restore = [](const char* name, const std::string& value) {
    if (value == "\x01") {
      unsetenv(name);
    } else {
      setenv(name, value.c_str(), 1);
    }
  };
  setenv("XDG_CONFIG_HOME", "/xdg/config", 1);
  setenv("HOME", "/home/player", 1);
  EXPECT_EQ(settingsPath(), "/xdg/config/quorvalent-tennis/settings.ini");
  setenv("XDG_CONFIG_HOME", "relative/config", 1);
  EXPECT_EQ(settingsPath(), "/home/player/.config/quorvalent-tennis/settings.ini");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(settingsPath(), "/home/player/.config/quorvalent-tennis/settings.ini");
  unsetenv("HOME");
  EXPECT_EQ(settingsPath(), "");
  // The environment belongs to the whole process, so later tests would see these changes. The
  // checks above are EXPECT and not ASSERT, so a failed one still gets here.
  restore("XDG_CONFIG_HOME", config);
  restore("HOME", home);
}

}  // namespace
}  // namespace quorvalent
