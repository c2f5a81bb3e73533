/*
 * Turns SDL's game controllers into key presses. SDL queues events when read() runs; handle()
 * finds the open pad an event belongs to, and changed() hands that pad's whole state to pads_,
 * which works through the gate and sink. read() is called on the watcher's wake event, at set
 * times after a plug, and by polling where the watcher does not work. msUntilDue() tells how long
 * a wait may last before service() must run. An open controller in pads_open_ holds one slot of
 * pads_, from attach() until detach() or close().
 */
#include "platform/sdl/sdl_gamepads.h"

#include <algorithm>
#include <string>
#include <vector>

namespace quorvalent {
namespace {

// After a node appears, udev may tell SDL of it a little later: read again.
constexpr std::array<int64_t, 3> kReadsAfterPlug_ms = {50, 250, 1000};
// Where no watcher works, the pads are read this often while one is plugged
// in, and looked for this often while none is.
constexpr int64_t kReadEvery_ms = 10;
constexpr int64_t kLookForPadsEvery_ms = 500;

// SDL's axes run from -32768 to 32767, so one end gives 1.0 and the other falls just past -1.0.
float axis(SDL_GameController* controller, SDL_GameControllerAxis which) {
  return static_cast<float>(SDL_GameControllerGetAxis(controller, which)) / 32767.0f;
}

}  // namespace

bool SdlGamepads::open() {
  if (open_) return true;
  // SDL left to itself would read the pads every millisecond of every wait.
  SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
  // The players' pads are theirs, whichever window has the keyboard.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return false;
  // The event number is kept through close(), since SDL cannot take one back; opening again uses
  // the same one.
  if (wakeEvent_ == 0) wakeEvent_ = SDL_RegisterEvents(1);
  watcher_ = std::make_unique<PadWatcher>();
  watcher_->postTo(wakeEvent_);
  open_ = true;
  read();  // the pads already plugged in arrive as events
  return true;
}

void SdlGamepads::close() {
  if (!open_) return;
  watcher_.reset();
  for (Open& pad : pads_open_) {
    if (pad.controller != nullptr) SDL_GameControllerClose(pad.controller);
    pad = Open{};
  }
  pads_ = Gamepads{};
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  open_ = false;
}

void SdlGamepads::read() {
  if (open_) SDL_GameControllerUpdate();
}

SdlGamepads::Open* SdlGamepads::find(SDL_JoystickID id) {
  for (Open& pad : pads_open_) {
    if (pad.controller != nullptr && pad.id == id) return &pad;
  }
  return nullptr;
}

bool SdlGamepads::handle(const SDL_Event& event, int64_t now_ms, KeyGate& gate, InputSink& sink) {
  if (!open_) return false;
  // The number is known only at run time, so it cannot be a case of the switch below.
  if (event.type == wakeEvent_) {
    if (event.user.code == PadWatcher::kPlugged) {
      // A new plug starts the series over: plugged at 1000, the reads fall due at 1050, 1250 and
      // 2000.
      readsAfterPlug_ = 0;
      plugged_ms_ = now_ms;
      readAt_ms_ = now_ms + kReadsAfterPlug_ms[0];
    }
    read();
    return true;
  }
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
      added(event.cdevice.which);
      return true;
    case SDL_CONTROLLERDEVICEREMOVED:
      removed(event.cdevice.which, gate, sink);
      return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (const Open* pad = find(event.cbutton.which)) changed(*pad, now_ms, gate, sink);
      return true;
    case SDL_CONTROLLERAXISMOTION:
      if (const Open* pad = find(event.caxis.which)) changed(*pad, now_ms, gate, sink);
      return true;
    default:
      return false;
  }
}

void SdlGamepads::added(int device_index) {
  // SDL's added event carries a device index, which shifts as pads come and go; the removed event
  // and the others carry the instance id kept here.
  const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device_index);
  if (find(id) != nullptr) return;  // seen already
  auto free = std::find_if(pads_open_.begin(), pads_open_.end(),
                           [](const Open& pad) { return pad.controller == nullptr; });
  if (free == pads_open_.end()) return;  // more pads than players
  SDL_GameController* controller = SDL_GameControllerOpen(device_index);
  if (controller == nullptr) return;
  const int slot = pads_.attach();
  if (slot < 0) {
    SDL_GameControllerClose(controller);
    return;
  }
  *free = {controller, id, slot};
  watchOpenPads();
}

void SdlGamepads::removed(SDL_JoystickID id, KeyGate& gate, InputSink& sink) {
  Open* pad = find(id);
  if (pad == nullptr) return;
  // Detached while the entry still knows its slot, and with the gate and sink at hand.
  pads_.detach(pad->slot, gate, sink);
  SDL_GameControllerClose(pad->controller);
  *pad = Open{};
  watchOpenPads();
}

void SdlGamepads::changed(const Open& pad, int64_t now_ms, KeyGate& gate, InputSink& sink) {
  using enum PadControl;
  // The event only says which pad changed; every control is asked of SDL afresh.
  SDL_GameController* c = pad.controller;
  PadState state;
  const auto set = [&](PadControl control, SDL_GameControllerButton button) {
    state.pressed[static_cast<std::size_t>(control)] = SDL_GameControllerGetButton(c, button) != 0;
  };
  set(kLeft, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  set(kRight, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  set(kUp, SDL_CONTROLLER_BUTTON_DPAD_UP);
  set(kDown, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  set(kA, SDL_CONTROLLER_BUTTON_A);
  set(kB, SDL_CONTROLLER_BUTTON_B);
  set(kX, SDL_CONTROLLER_BUTTON_X);
  set(kY, SDL_CONTROLLER_BUTTON_Y);
  set(kBack, SDL_CONTROLLER_BUTTON_BACK);
  set(kStart, SDL_CONTROLLER_BUTTON_START);
  state.stickX = axis(c, SDL_CONTROLLER_AXIS_LEFTX);
  state.stickY = axis(c, SDL_CONTROLLER_AXIS_LEFTY);
  pads_.update(pad.slot, state, now_ms, gate, sink);
}

void SdlGamepads::watchOpenPads() {
  std::vector<std::string> paths;
  for (const Open& pad : pads_open_) {
    if (pad.controller == nullptr) continue;
    if (const char* path = SDL_GameControllerPath(pad.controller)) paths.emplace_back(path);
  }
  watcher_->watch(std::move(paths));
}

void SdlGamepads::service(int64_t now_ms, KeyGate& gate, InputSink& sink) {
  if (!open_) return;
  pads_.repeat(now_ms, gate, sink);
  if (readAt_ms_ >= 0 && now_ms >= readAt_ms_) {
    read();
    ++readsAfterPlug_;
    // Counted from the plug, not from this read, so a late read does not push back the next. After
    // the third, -1 ends the series.
    readAt_ms_ = readsAfterPlug_ < static_cast<int>(kReadsAfterPlug_ms.size())
                     ? plugged_ms_ + kReadsAfterPlug_ms[readsAfterPlug_]
                     : -1;
  }
  // With a pad attached this reads at every call; the pace comes from msUntilDue().
  if (!watcher_->works() && (pads_.attached() > 0 || now_ms >= lookAt_ms_)) {
    read();
    lookAt_ms_ = now_ms + kLookForPadsEvery_ms;
  }
}

int SdlGamepads::msUntilDue(int64_t now_ms) const {
  if (!open_) return -1;
  int64_t due = pads_.nextRepeatMs();
  // A negative time means nothing is due, so it must not win as the earliest.
  if (readAt_ms_ >= 0 && (due < 0 || readAt_ms_ < due)) due = readAt_ms_;
  if (!watcher_->works()) {
    const int64_t look = pads_.attached() > 0 ? now_ms + kReadEvery_ms : lookAt_ms_;
    due = due < 0 ? look : std::min(due, look);
  }
  if (due < 0) return -1;
  // Something overdue gives 0, never a negative number that would read as "never".
  return static_cast<int>(std::clamp<int64_t>(due - now_ms, 0, INT32_MAX));
}

}  // namespace quorvalent
