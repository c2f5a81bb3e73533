#pragma once

#include <cstdio>
#include <string>

namespace quorvalent {

// The window's settings file as each system places and writes it
// (posix/settings_path.cpp, windows/settings_path.cpp).

// Where the settings are kept: $XDG_CONFIG_HOME/quorvalent-tennis/settings.ini
// (~/.config when it is unset, empty or relative), or on Windows
// %APPDATA%\Quorvalent Tennis\settings.ini; empty when the system gives no
// place for them.
std::string settingsPath();
// The file at a UTF-8 path, as fopen opens it.
std::FILE* openSettingsFile(const std::string& path, const char* mode);
// The folder at path and those above it; false with errno set.
bool makeSettingsFolder(const std::string& path);
// Renames from over to; false with errno set.
bool replaceSettingsFile(const std::string& from, const std::string& to);

}  // namespace quorvalent
