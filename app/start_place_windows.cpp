// A game started from Explorer or the Start menu is a window alone: nothing
// shows its closing lines, and its folder (Program Files, a zip's temporary
// folder) is no place for the results log.
#include <shlobj.h>
#include <windows.h>

#include <filesystem>
#include <system_error>

#include "app/start_place.h"

namespace quorvalent {
namespace {

bool usable(HANDLE handle) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// Explorer starts a window program without a console and without standard
// handles. A console's program (cmd, PowerShell) gives it its console to
// attach to, and a script its pipes or files: those starts are not ours.
bool startedWithoutConsole() {
  for (const DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    if (usable(GetStdHandle(which))) return false;
  }
  // A console of our own that no other program shares: Windows made it for
  // us, as for a console program double-clicked.
  DWORD processes[2];
  const DWORD sharing = GetConsoleProcessList(processes, 2);
  if (sharing > 1) return false;
  if (sharing == 1) return true;
  // No console yet: the one of whoever started us, if it has one, which the
  // closing lines are written to (platform/os/windows/console_text.cpp).
  return !AttachConsole(ATTACH_PARENT_PROCESS);
}

// %LOCALAPPDATA%\Quorvalent Tennis, made if need be; empty when it cannot be.
std::filesystem::path playersFolder() {
  PWSTR local = nullptr;
  std::filesystem::path folder;
  if (SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &local) == S_OK) {
    folder = std::filesystem::path(local) / L"Quorvalent Tennis";
  }
  CoTaskMemFree(local);
  std::error_code ec;
  if (folder.empty() || (std::filesystem::create_directories(folder, ec), ec)) return {};
  return folder;
}

}  // namespace

void adaptToStart(CommandLine& line) {
  if (!startedWithoutConsole()) return;
  // Where it cannot be made, the game plays where it was started, as before.
  if (const auto folder = playersFolder(); !folder.empty()) {
    SetCurrentDirectoryW(folder.c_str());
  }
  line.closingScreen = true;
  // A player who comes back finds every earlier run kept beside the new one
  // (the folder just entered), and a start that fails says so in a box.
  // (push_back: GCC 12 warns falsely of an overlap in assigning the literal.)
  if (line.keepRunsIn.empty()) line.keepRunsIn.push_back('.');
  line.errorBox = true;
}

}  // namespace quorvalent
