// Ctrl+C, Ctrl+Break and the console window's close as Ctrl+Break. Windows
// runs the handler in a thread of its own, so it wakes the game directly.
#include <windows.h>

#include "platform/os/break_signals.h"

namespace quorvalent {
namespace {

BreakSignals* g_signals = nullptr;
void (*g_wake)(BreakSignals&) = nullptr;

BOOL WINAPI onConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
      break;
    default:
      return FALSE;  // logoff and shutdown: the system's own handling
  }
  if (g_signals != nullptr) g_wake(*g_signals);
  // Windows ends the process as soon as a close event's handler returns:
  // give the game its moment to end itself, with status 255, first.
  if (event == CTRL_CLOSE_EVENT) Sleep(4000);
  return TRUE;
}

}  // namespace

struct BreakSignals::System {};

BreakSignals::BreakSignals(void (*post)(std::uint32_t))
    : system_(std::make_unique<System>()), post_(post) {
  signalled_.store(false);
  g_signals = this;
  g_wake = [](BreakSignals& signals) {
    signalled_.store(true);
    signals.wake();
  };
  SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

BreakSignals::~BreakSignals() {
  SetConsoleCtrlHandler(onConsoleEvent, FALSE);
  g_signals = nullptr;
}

}  // namespace quorvalent
