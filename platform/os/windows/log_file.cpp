// The results log's file on Windows: a handle that no other program may
// write to while the game runs, which keeps a second game in the directory out.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "platform/os/log_file.h"

namespace quorvalent {
namespace {

// The system's own words for a failure, in UTF-8, without the final stop.
std::string reason(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string out;
  if (length > 0) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0,
                                         nullptr, nullptr);
    out.resize(static_cast<std::size_t>(size));
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), out.data(), size, nullptr,
                        nullptr);
  }
  LocalFree(text);
  while (!out.empty() &&
         (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '.')) {
    out.pop_back();
  }
  return out.empty() ? "error " + std::to_string(code) : out;
}

std::wstring widened(const std::string& utf8) {
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), size);
  return out;
}

// The local time of the file's last write, as the kept name gives it.
std::tm lastWriteTime(HANDLE file) {
  std::tm time{};
  FILETIME written{};
  FILETIME local{};
  SYSTEMTIME parts{};
  if (GetFileTime(file, nullptr, nullptr, &written) && FileTimeToLocalFileTime(&written, &local) &&
      FileTimeToSystemTime(&local, &parts)) {
    time.tm_year = parts.wYear - 1900;
    time.tm_mon = parts.wMonth - 1;
    time.tm_mday = parts.wDay;
    time.tm_hour = parts.wHour;
    time.tm_min = parts.wMinute;
    time.tm_sec = parts.wSecond;
  }
  return time;
}

// Moves the file at path to a name of its own beside it, never over a file
// that is there; the system's reason when it cannot.
bool moveUnderNewName(const std::string& path, const std::tm& lastLine, std::string& error) {
  constexpr int kNames = 10000;
  const std::wstring from = widened(path);
  for (int n = 1; n <= kNames; ++n) {
    const std::wstring kept = widened(keptRunPath(path, lastLine, n));
    // Without MOVEFILE_REPLACE_EXISTING a name another run took meanwhile is refused.
    if (MoveFileExW(from.c_str(), kept.c_str(), 0)) return true;
    const DWORD code = GetLastError();
    if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) continue;
    error = reason(code);
    return false;
  }
  error = "every name up to -" + std::to_string(kNames) + " is taken";
  return false;
}

}  // namespace

LogOpening openLogFile(const std::string& path, bool keep,
                       const std::function<void()>& beforeKeeping, LogFile& out,
                       std::string& error) {
  const std::wstring name = widened(path);
  // The last run's file once moved aside: held until the new one is, so that
  // a start meanwhile finds one of the two held.
  HANDLE lastRun = INVALID_HANDLE_VALUE;
  auto fail = [&](HANDLE file, std::string why, LogOpening how = LogOpening::kFailed) {
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    if (lastRun != INVALID_HANDLE_VALUE) CloseHandle(lastRun);
    error = std::move(why);
    return how;
  };
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Windows refuses to write a read-only file; Wine run as root would not.
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      return fail(INVALID_HANDLE_VALUE, reason(ERROR_ACCESS_DENIED));
    }
    // Others may read the log as it grows, but not write it: a second game
    // opening it is refused with a sharing violation before it could empty
    // it. Sharing deletion lets this game move its own last run aside.
    const HANDLE file =
        CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD code = GetLastError();
      if (code == ERROR_SHARING_VIOLATION) return fail(file, "", LogOpening::kHeldByGame);
      return fail(file, reason(code));
    }
    // NUL, CON and the other device names open as devices, never as a log.
    if (GetFileType(file) != FILE_TYPE_DISK) return fail(file, "it is a device, not a file");
    LARGE_INTEGER size{};
    if (keep && attempt == 0 && GetFileSizeEx(file, &size) && size.QuadPart > 0) {
      if (beforeKeeping) beforeKeeping();
      std::string why;
      if (!moveUnderNewName(path, lastWriteTime(file), why)) {
        return fail(file, why, LogOpening::kNotKept);
      }
      lastRun = file;
      continue;  // to the new, empty file of that name
    }
    if (!SetEndOfFile(file)) return fail(file, reason(GetLastError()));
    // The C runtime's descriptor, opened for appending: each line goes at the
    // end of the file as it is then.
    const int fd =
        _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_APPEND | _O_BINARY);
    if (fd < 0) return fail(file, std::strerror(errno));
    if (lastRun != INVALID_HANDLE_VALUE) CloseHandle(lastRun);
    out.fd = fd;
    out.regular = true;
    return LogOpening::kOpened;
  }
  return fail(INVALID_HANDLE_VALUE, "it was moved or replaced while the game took it");
}

bool writeLogFile(const LogFile& out, const char* bytes, std::size_t size, std::string& error) {
  const HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(out.fd));
  LARGE_INTEGER start{};
  LARGE_INTEGER zero{};
  SetFilePointerEx(file, zero, &start, FILE_END);
  DWORD written = 0;
  if (!WriteFile(file, bytes, static_cast<DWORD>(size), &written, nullptr) || written != size) {
    const DWORD code = GetLastError();
    // A line that did not fit is cut back to where it began: whole lines only.
    if (written > 0 && SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) SetEndOfFile(file);
    error = reason(code != 0 ? code : ERROR_WRITE_FAULT);
    return false;
  }
  return true;
}

bool closeLogFile(LogFile& out, std::string& error) {
  const bool closed = _close(out.fd) == 0;
  if (!closed) error = std::strerror(errno);
  out = {};
  return closed;
}

bool enterFolder(const std::string& folder, std::string& error, const char*& what) {
  std::error_code failure;
  what = "make";
  std::filesystem::create_directories(std::filesystem::path(folder), failure);
  if (!failure) {
    what = "change into";
    std::filesystem::current_path(std::filesystem::path(folder), failure);
  }
  if (failure) error = failure.message();
  return !failure;
}

}  // namespace quorvalent
