// Where Windows keeps a program's settings: the roaming application data.
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cwchar>

#include "platform/os/settings_path.h"

namespace quorvalent {
namespace {

// The first call only measures and the second fills. The size is passed explicitly, so no
// terminator is counted in length.
std::wstring wide(const std::string& utf8) {
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring text(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), length);
  return text;
}

std::string utf8(const std::wstring& text) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length,
                      nullptr, nullptr);
  return out;
}

// Windows' own error as errno, near enough for the message.
void setErrno() {
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      errno = ENOENT;
      break;
    case ERROR_ACCESS_DENIED:
      errno = EACCES;
      break;
    default:
      errno = EIO;
      break;
  }
}

}  // namespace

std::string settingsPath() {
  // Read as wide text, so a user name outside the ANSI code page survives the conversion to UTF-8.
  const wchar_t* appdata = _wgetenv(L"APPDATA");
  if (appdata == nullptr || appdata[0] == L'\0') return "";
  return utf8(appdata) + "\\Quorvalent Tennis\\settings.ini";
}

std::FILE* openSettingsFile(const std::string& path, const char* mode) {
  // fopen would not take the path as UTF-8 under the usual ANSI code page; _wfopen needs the mode
  // widened too.
  return _wfopen(wide(path).c_str(), wide(mode).c_str());
}

// Missing parents are made first by recursion; a failure there leaves its errno for the outermost
// caller.
bool makeSettingsFolder(const std::string& path) {
  const std::wstring folder = wide(path);
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return true;
    errno = ENOTDIR;
    return false;
  }
  const std::size_t slash = path.find_last_of("\\/");
  // Stops at the drive: in C:\Games the slash is at 2, so C: is not tried; in C:\Games\a it is at
  // 8, so C:\Games comes first.
  if (slash != std::string::npos && slash > 2 && !makeSettingsFolder(path.substr(0, slash))) {
    return false;
  }
  // A folder made by another process since the attributes were read counts as success.
  if (CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) {
    return true;
  }
  // Must come straight after the failed call, before another one replaces the last error.
  setErrno();
  return false;
}

bool replaceSettingsFile(const std::string& from, const std::string& to) {
  // Without this flag the move would fail whenever the target exists. Copying is not allowed for,
  // so both paths must be on one volume.
  if (MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  setErrno();
  return false;
}

}  // namespace quorvalent
