// The game is a Windows program (no console window of its own on a
// double-click); started from a console, it writes there all the same.
#include <windows.h>

#include <string>

#include "platform/os/console_text.h"

namespace quorvalent {
namespace {

// The console of the program that started us, where our own standard
// handles lead nowhere; null when there is none.
HANDLE parentConsole() {
  static const HANDLE console = [] {
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out != nullptr && out != INVALID_HANDLE_VALUE && GetFileType(out) != FILE_TYPE_UNKNOWN) {
      return HANDLE{nullptr};
    }
    // (Attached already when the start was looked at: app/start_place_windows.cpp.)
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && GetLastError() != ERROR_ACCESS_DENIED) {
      return HANDLE{nullptr};
    }
    const HANDLE conout = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    return conout == INVALID_HANDLE_VALUE ? HANDLE{nullptr} : conout;
  }();
  return console;
}

bool writeToConsole(HANDLE console, std::string_view utf8) {
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring text(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), length);
  DWORD written = 0;
  return WriteConsoleW(console, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
         written == text.size();
}

}  // namespace

bool writeText(std::FILE* stream, std::string_view utf8) {
  const HANDLE handle = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
    std::fflush(stream);
    return writeToConsole(handle, utf8);
  }
  if (const HANDLE console = parentConsole()) return writeToConsole(console, utf8);
  // Started without a console and without handles (Explorer, the Start
  // menu): the lines have nowhere to go, which is no failure of theirs.
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return true;
  // Redirected: the bytes as they are (the streams are binary in every
  // Windows program of ours, cmake/windows_binary_files.c).
  return std::fwrite(utf8.data(), 1, utf8.size(), stream) == utf8.size() &&
         std::fflush(stream) == 0;
}

}  // namespace quorvalent
