// shell_start [--console] FILE [ARGUMENTS]: starts FILE, a program or a
// Start-menu shortcut, as Explorer does: without a console and without
// standard handles, in the shortcut's own folder; with --console, as cmd
// starts a window program: without handles, from a console it may attach
// to. Waits for it and returns its exit status (120 when it cannot be
// started).
#include <windows.h>
// After windows.h, which they need.
#include <objidl.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstdio>
#include <string>

namespace {

// Past the first `words` words of a command line, each perhaps quoted.
const wchar_t* pastWords(const wchar_t* p, int words) {
  for (int word = 0; word < words; ++word) {
    while (*p == L' ' || *p == L'\t') ++p;
    bool quoted = false;
    while (*p != L'\0' && (quoted || (*p != L' ' && *p != L'\t'))) {
      if (*p == L'"') quoted = !quoted;
      ++p;
    }
  }
  while (*p == L' ' || *p == L'\t') ++p;
  return p;
}

struct Target {
  std::wstring program, arguments, folder;
};

// What a shortcut starts, read as the shell reads it.
bool readShortcut(const std::wstring& path, Target& target) {
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return false;
  IShellLinkW* link = nullptr;
  IPersistFile* file = nullptr;
  bool read = false;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                 reinterpret_cast<void**>(&link))) &&
      SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
      SUCCEEDED(file->Load(path.c_str(), STGM_READ))) {
    wchar_t text[MAX_PATH * 2];
    read = SUCCEEDED(link->GetPath(text, MAX_PATH, nullptr, 0));
    target.program = text;
    if (read && SUCCEEDED(link->GetArguments(text, MAX_PATH * 2))) target.arguments = text;
    if (read && SUCCEEDED(link->GetWorkingDirectory(text, MAX_PATH))) target.folder = text;
  }
  if (file) file->Release();
  if (link) link->Release();
  CoUninitialize();
  return read;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  const bool console = argc > 1 && std::wstring(argv[1]) == L"--console";
  const int first = console ? 2 : 1;
  if (argv == nullptr || argc <= first) {
    std::fputs("usage: shell_start [--console] FILE [ARGUMENTS]\n", stderr);
    return 2;
  }
  Target target{argv[first], pastWords(GetCommandLineW(), first + 1), {}};
  const std::wstring file = argv[first];
  if (file.size() > 4 && _wcsicmp(file.c_str() + file.size() - 4, L".lnk") == 0 &&
      !readShortcut(file, target)) {
    std::fputs("shell_start: cannot read the shortcut\n", stderr);
    return 120;
  }
  std::wstring command = L"\"" + target.program + L"\"";
  if (!target.arguments.empty()) command += L" " + target.arguments;
  // What Explorer gives its programs: no console, no handles.
  // cmd's is a console of its own; under Wine, started without a terminal,
  // this program may have none yet.
  DWORD id = 0;
  if (!console) {
    FreeConsole();
  } else if (GetConsoleProcessList(&id, 1) == 0 && !AllocConsole()) {
    return 120;
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(target.program.c_str(), command.data(), nullptr, nullptr, FALSE,
                      console ? 0 : DETACHED_PROCESS, nullptr,
                      target.folder.empty() ? nullptr : target.folder.c_str(), &startup,
                      &process)) {
    return 120;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 120;
  GetExitCodeProcess(process.hProcess, &status);
  return static_cast<int>(status);
}
