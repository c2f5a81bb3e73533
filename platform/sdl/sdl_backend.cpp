#include "platform/sdl/sdl_backend.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/base/framebuffer.h"
#include "platform/base/png.h"
#include "platform/os/break_signals.h"
#include "platform/os/console_text.h"
#include "platform/os/screenshot_name.h"
#include "platform/sdl/sdl_gamepads.h"
#include "platform/sdl/sdl_keyboard.h"
#include "platform/sdl/sdl_screen.h"
#include "platform/sdl/sdl_speaker.h"
#include "platform/sdl/x11_errors.h"

namespace quorvalent {
namespace {

constexpr int kForever = -1;

// Drivers that show nothing: SDL falls back to one of them when there is no
// display, and they only count when asked for by name.
bool isInvisibleDriver(const char* driver) {
  return driver != nullptr &&
         (SDL_strcasecmp(driver, "offscreen") == 0 || SDL_strcasecmp(driver, "dummy") == 0);
}

bool isModifierKey(SDL_Keycode key) {
  switch (key) {
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_LGUI:
    case SDLK_RGUI:
    case SDLK_MODE:
      return true;
    default:
      return false;
  }
}

bool driverRequested(const char* driver) {
  const char* hint = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if (hint == nullptr || driver == nullptr) return false;
  const std::string_view list(hint);
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t end = std::min(list.find(',', start), list.size());
    const std::string name(list.substr(start, end - start));
    if (SDL_strcasecmp(name.c_str(), driver) == 0) return true;
    start = end + 1;
  }
  return false;
}

uint64_t splitMix64(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// The wait blocks in SDL's event wait (or, without a window, on the
// signals) until an event or its deadline, never in slices.
class SdlBackendImpl final : public SdlBackend {
 public:
  explicit SdlBackendImpl(PresentPath path);
  SdlBackendImpl(const SdlBackendImpl&) = delete;
  SdlBackendImpl& operator=(const SdlBackendImpl&) = delete;
  ~SdlBackendImpl() override;

  bool openScreen(std::string& error) override;
  void closeScreen() override;
  int64_t nowUs() override;
  void present(const FrameBuffer& fb) override;
  bool paused() const override { return gate_.paused() && !displayGone_; }
  void holdScreen(const FrameBuffer& fb, InputSink& sink) override;
  void showingScreen(ScreenKind kind) override {
    pads_.setScreen(kind);
    screen_.showScreen(kind);
  }
  void setTone(int freq_hz) override {
    if (!speaker_.setTone(settings_.sound ? freq_hz : 0)) {
      reportError("the sound device did not open again; the game plays silently");
    }
  }
  uint64_t clockSeed() override;
  void writeConsole(std::string_view utf8) override;
  void writeError(std::string_view utf8) override;
  std::string consoleFailure() const override { return consoleFailure_; }
  std::string errorsBeforeWindow() const override { return errorsBeforeWindow_; }

  PresentCounts presentCounts() const override { return screen_.counts(); }
  uint64_t timeouts() const override { return timeouts_; }
  bool audioOpen() const override { return speaker_.available(); }
  bool audioDeviceOpen() const override { return speaker_.deviceOpen(); }
  std::string driverNames() const override;
  WindowSnapshot snapshot() override { return screen_.snapshot(); }
  void setWindowIdentity(WindowIdentity identity) override { identity_ = std::move(identity); }
  void setKeyHints(KeyHints hints) override { screen_.setHints(std::move(hints)); }
  void useSettings(const Settings& settings, std::string path) override {
    settings_ = settings;
    settingsPath_ = std::move(path);
    screen_.setSettings(settings);
  }
  void onSpeedChosen(std::function<void(int)> listener) override {
    speedChosen_ = std::move(listener);
  }
  void takeOutsideKeys(OutsideKeys* keys) override;

 protected:
  bool waitUs(int64_t end_us, InputSink& sink) override;

 private:
  // Waits up to timeout_ms (kForever: no limit) for an event and handles
  // all that are queued; says whether any event or input came.
  bool handleEvents(int timeout_ms, InputSink& sink);
  // One wait of up to timeout_ms; false when it ended without an event.
  bool waitOnce(int timeout_ms, InputSink& sink);
  void handle(const SDL_Event& event, InputSink& sink);
  void saveScreenshot();
  // The player changed a setting in the window: it takes effect and is kept.
  void choose(StripChoice choice);
  void click(int x, int y);
  // A signal: Ctrl+Break, acted on at once.
  void stopRequested(InputSink& sink) {
    gate_.breakPressed(sink);
    sink.stopRequested();
    signalled_ = true;
  }
  // True once the display is gone; finds its loss.
  bool displayGone();
  // Tells the sink, once, that the display is gone; true while it is.
  bool screenGone(InputSink& sink);
  // The clock for the pads, read without touching the deadlines' rounding.
  int64_t clockMs() { return nowUs() / 1000; }
  // The nearer of the backend's own deadlines: the quiet speaker's close and
  // the pads' repeats; -1 for none.
  int ownDeadlineMs();

  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  uint64_t timeouts_ = 0;
  // A signal also ends SDL's event wait, with an event of the type postTo names.
  BreakSignals signals_{[](uint32_t type) {
    SDL_Event event{};
    event.type = type;
    SDL_PushEvent(&event);
  }};
  Uint32 signalEvent_ = SDL_RegisterEvents(1);
  SdlScreen screen_;
  KeyGate gate_;
  SdlKeyboard keyboard_{gate_};
  SdlSpeaker speaker_;
  std::string consoleFailure_;  // the first write to standard output that failed
  bool windowShown_ = false;
  std::string errorsBeforeWindow_;
  WindowIdentity identity_;
  bool watched_ = false;      // the window's display connection is watched for its loss
  bool displayGone_ = false;  // its connection broke: SDL's video is left alone
  bool lossTold_ = false;     // the game has heard of it
  std::string lossReason_;
  bool signalled_ = false;              // a signal came: the run ends at once
  const FrameBuffer* shown_ = nullptr;  // what the window shows: a screenshot saves it
  SdlGamepads pads_;
  Settings settings_;
  std::string settingsPath_;
  bool settingsReported_ = false;  // a failed write is said once
  std::function<void(int)> speedChosen_;
  OutsideKeys* outside_ = nullptr;
};

SdlBackendImpl::SdlBackendImpl(PresentPath path) : screen_(path) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // ours act as Ctrl+Break
  SDL_SetHint(SDL_HINT_APP_NAME, kGameName);
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
}

SdlBackendImpl::~SdlBackendImpl() {
  // After a signal the process ends at once: a tone sounding then is ramped
  // out, but SDL's closing of the device would wait for its buffers to drain.
  const bool leaveSound = signalled_ && speaker_.deviceOpen();
  if (leaveSound) {
    speaker_.abandon();
  } else {
    speaker_.close();
  }
  closeScreen();
  // SDL_Quit would destroy the abandoned window and wait for ever for the
  // server to confirm it; the process ends without that.
  if (!displayGone_ && !leaveSound) SDL_Quit();
}

int64_t SdlBackendImpl::nowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                               start_)
      .count();
}

bool SdlBackendImpl::openScreen(std::string& error) {
  if (screen_.isOpen()) return true;
  forgiveSendsToGoneWindows();
  if (!identity_.windowClass.empty()) {
    // Read by SDL's X11 and Wayland drivers as they start.
    SDL_setenv("SDL_VIDEO_X11_WMCLASS", identity_.windowClass.c_str(), 0);
    SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", identity_.windowClass.c_str(), 0);
  }
  watchForLostDisplay();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = "cannot start SDL's video: ";
    error += SDL_GetError();
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (isInvisibleDriver(driver) && !driverRequested(driver)) {
    error = "no display to open the game's window on (SDL found only its \"";
    error += driver;
    error += "\" video driver; is DISPLAY or WAYLAND_DISPLAY set?)";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  if (!screen_.open(error)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  windowShown_ = true;
  const int side = identity_.iconSize;
  if (side > 0 && identity_.iconArgb.size() == static_cast<std::size_t>(side) * side) {
    if (SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
            identity_.iconArgb.data(), side, side, 32, side * 4, SDL_PIXELFORMAT_ARGB8888)) {
      SDL_SetWindowIcon(screen_.window(), icon);
      SDL_FreeSurface(icon);
    }
  }
  const bool x11 = SDL_strcasecmp(driver, "x11") == 0;
  // A broken connection pushes the signals' event, which only wakes the wait.
  if (x11) outliveLostDisplay(screen_.window(), signalEvent_);
  // SDL ends the wait with its quit event when a Wayland connection breaks.
  watched_ = x11 || watchWaylandDisplay(screen_.window());
  // Only keys, text, clicks (for the strip) and the window's own events wake a wait.
  for (Uint32 type : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL, SDL_FINGERDOWN,
                      SDL_FINGERUP, SDL_FINGERMOTION}) {
    SDL_EventState(type, SDL_IGNORE);
  }
  if (settings_.fullscreen) screen_.toggleFullscreen();
  SDL_StartTextInput();
  gate_.reset();
  keyboard_.reset();
  pads_.open();  // without SDL's game controllers the keyboard plays alone
  signals_.postTo(signalEvent_);
  if (!speaker_.open(signalEvent_))
    reportError("no sound device was found; the game plays silently");
  return true;
}

void SdlBackendImpl::closeScreen() {
  if (!screen_.isOpen()) return;
  signals_.postTo(0);
  pads_.close();
  if (displayGone_) {
    screen_.abandon();
    gate_.reset();
    keyboard_.reset();
    return;
  }
  SDL_StopTextInput();
  screen_.close();
  gate_.reset();
  keyboard_.reset();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlBackendImpl::takeOutsideKeys(OutsideKeys* keys) {
  if (outside_ != nullptr) outside_->setWaker(nullptr);
  outside_ = keys;
  if (keys == nullptr) return;
  // Woken as by a signal: the event only ends the wait.
  keys->setWaker([type = signalEvent_] {
    SDL_Event event{};
    event.type = type;
    SDL_PushEvent(&event);
  });
}

// --- waiting and input ---

bool SdlBackendImpl::waitUs(int64_t end_us, InputSink& sink) {
  if (end_us == kNoWait) return handleEvents(0, sink);
  if (end_us == kNoDeadline) return handleEvents(kForever, sink);
  for (;;) {
    const int64_t left_us = end_us - nowUs();
    if (left_us <= 0) return false;
    // SDL's timeouts are whole milliseconds, and its wait never ends before
    // the first one it is given: rounded up, one wake-up ends the delay
    // within a millisecond of its deadline, never before it.
    const int64_t wait_ms = (left_us + 999) / 1000;
    if (handleEvents(static_cast<int>(std::min<int64_t>(wait_ms, INT32_MAX)), sink)) return true;
  }
}

void SdlBackendImpl::present(const FrameBuffer& fb) {
  shown_ = &fb;
  if (!displayGone()) screen_.present(fb);
}

void SdlBackendImpl::holdScreen(const FrameBuffer& fb, InputSink& sink) {
  if (!screen_.isOpen() || displayGone_) return;
  speaker_.close();  // nothing sounds any more
  screen_.showClosing();
  struct : InputSink {
    void keyPressed(PcKey) override {}
    void breakPressed() override {}
  } nothing;
  SDL_EventState(SDL_MOUSEBUTTONDOWN, SDL_ENABLE);
  for (;;) {
    present(fb);
    if (signals_.take()) return;
    pads_.read();  // a button pressed since brings its event
    SDL_Event event;
    const bool woke = SDL_WaitEventTimeout(&event, kForever) != 0;
    // A display gone meanwhile ends the hold, with nothing left to show it on.
    if (screenGone(sink)) return;
    if (!woke) return;
    switch (event.type) {
      case SDL_QUIT:
      case SDL_MOUSEBUTTONDOWN:
      case SDL_CONTROLLERBUTTONDOWN:  // a player who left by pad leaves the screen by pad
        return;
      case SDL_KEYDOWN:
        // A key still held from the game repeats, and Ctrl or Shift alone
        // is no key pressed.
        if (event.key.repeat == 0 && !isModifierKey(event.key.keysym.sym)) return;
        break;
      case SDL_KEYUP:
      case SDL_TEXTINPUT:
        break;
      default:
        handle(event, nothing);  // the window's own events
        break;
    }
  }
}

bool SdlBackendImpl::displayGone() {
  if (displayGone_) return true;
  std::string reason;
  if (!watched_ || !screen_.isOpen() || !displayLost(reason)) return false;
  displayGone_ = true;
  lossReason_ = std::move(reason);
  // A signal from now on wakes the waits without SDL's events.
  signals_.postTo(0);
  return true;
}

bool SdlBackendImpl::screenGone(InputSink& sink) {
  if (!displayGone()) return false;
  if (!lossTold_) {
    lossTold_ = true;
    sink.screenLost(lossReason_);
  }
  return true;
}

bool SdlBackendImpl::handleEvents(int timeout_ms, InputSink& sink) {
  if (signals_.take()) stopRequested(sink);
  bool anyEvent = false;
  pads_.read();
  const uint64_t before = gate_.delivered();
  const int64_t end_us = nowUs() + int64_t{timeout_ms} * 1000;
  for (;;) {
    // Closing the quiet speaker and the pads' repeats are more deadlines of the wait.
    const int own_ms = ownDeadlineMs();
    const bool ownFirst = own_ms >= 0 && (timeout_ms == kForever || own_ms < timeout_ms);
    const bool woke = waitOnce(ownFirst ? own_ms : timeout_ms, sink);
    anyEvent = anyEvent || woke;
    if (outside_ != nullptr) outside_->deliver(gate_, sink);
    speaker_.closeIfQuiet();
    pads_.service(clockMs(), gate_, sink);
    if (woke || gate_.delivered() != before) break;
    if (!ownFirst) {
      if (timeout_ms != 0) ++timeouts_;
      break;
    }
    if (timeout_ms != kForever) {
      timeout_ms = static_cast<int>(std::max<int64_t>(0, (end_us - nowUs()) / 1000));
      if (timeout_ms == 0) {
        ++timeouts_;
        break;
      }
    }
  }
  if (signals_.take()) stopRequested(sink);
  return anyEvent || gate_.delivered() != before;
}

int SdlBackendImpl::ownDeadlineMs() {
  const int quiet_ms = speaker_.msUntilQuietClose();
  const int pad_ms = pads_.msUntilDue(clockMs());
  if (quiet_ms < 0) return pad_ms;
  if (pad_ms < 0) return quiet_ms;
  return std::min(quiet_ms, pad_ms);
}

bool SdlBackendImpl::waitOnce(int timeout_ms, InputSink& sink) {
  // A loss found as the picture was shown is told now, and ends this wait.
  if (displayGone_ && !lossTold_) return screenGone(sink);
  if (!screen_.isOpen() || screenGone(sink)) return timeout_ms != 0 && signals_.sleep(timeout_ms);
  SDL_Event event;
  // One wait: a connection that breaks meanwhile ends it with an event.
  const bool woke = SDL_WaitEventTimeout(&event, timeout_ms) != 0;
  if (screenGone(sink)) return true;
  if (!woke) return false;
  handle(event, sink);
  while (SDL_PollEvent(&event)) handle(event, sink);
  screenGone(sink);
  return true;
}

void SdlBackendImpl::handle(const SDL_Event& event, InputSink& sink) {
  switch (event.type) {
    case SDL_QUIT:
      // What SDL sends when the Wayland connection breaks is no break.
      if (!screenGone(sink)) gate_.breakPressed(sink);
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
          screen_.redrawAll();
          break;
        default:
          break;
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
      screen_.redrawAll();
      break;
    case SDL_RENDER_DEVICE_RESET: {
      std::string error;
      if (!screen_.deviceReset(error)) reportError(error);
      break;
    }
    case SDL_KEYDOWN:
      switch (keyboard_.keyDown(event.key, sink)) {
        case GateVerdict::kFullscreen:
          choose({StripChoice::Kind::kFullscreen, screen_.fullscreen() ? 0 : 1});
          break;
        case GateVerdict::kScreenshot:
          saveScreenshot();
          break;
        case GateVerdict::kHints:
          choose({StripChoice::Kind::kHideHints, settings_.hints ? 0 : 1});
          break;
        default:
          break;
      }
      break;
    case SDL_KEYUP:
      keyboard_.keyUp(event.key);
      break;
    case SDL_MOUSEBUTTONDOWN:
      // The window's: a click never reaches the game.
      if (event.button.button == SDL_BUTTON_LEFT) click(event.button.x, event.button.y);
      break;
    case SDL_TEXTINPUT:
      keyboard_.textInput(event.text.text, sink);
      break;
    default:
      // The pads' events; the signal's event only wakes the wait.
      pads_.handle(event, clockMs(), gate_, sink);
      break;
  }
}

void SdlBackendImpl::saveScreenshot() {
  if (shown_ == nullptr) return;
  const std::string path = nextScreenshotPath(".");
  std::string error = "every name for it is taken";
  if (!path.empty() && writePng(*shown_, path, error)) return;
  reportError("the screenshot was not saved: " + error);
}

void SdlBackendImpl::click(int x, int y) {
  // Hidden, the strip comes back with a click anywhere.
  if (!screen_.stripShown()) {
    if (!settings_.hints) choose({StripChoice::Kind::kHideHints, 1});
    return;
  }
  choose(screen_.choiceAt(x, y));
}

void SdlBackendImpl::choose(StripChoice choice) {
  using Kind = StripChoice::Kind;
  Settings chosen = settings_;
  switch (choice.kind) {
    case Kind::kNone:
      return;
    case Kind::kSpeed:
      chosen.speed = choice.value;
      if (speedChosen_ && chosen.speed != settings_.speed) speedChosen_(chosen.speed);
      break;
    case Kind::kSound:
      chosen.sound = choice.value != 0;
      if (!chosen.sound) speaker_.setTone(0);
      break;
    case Kind::kScale:
      chosen.scale = choice.value;
      break;
    case Kind::kFullscreen:
      chosen.fullscreen = choice.value != 0;
      if (screen_.fullscreen() != chosen.fullscreen) screen_.toggleFullscreen();
      break;
    case Kind::kHideHints:
      chosen.hints = choice.value != 0;
      break;
  }
  if (chosen == settings_) return;
  settings_ = chosen;
  screen_.setSettings(chosen);
  if (choice.kind == Kind::kScale || choice.kind == Kind::kHideHints) screen_.fitWindow();
  if (settingsPath_.empty()) return;
  std::string error;
  if (!saveSettings(settingsPath_, chosen, error) && !settingsReported_) {
    settingsReported_ = true;
    reportError(error + "; the game goes on without keeping its settings");
  }
}

std::string SdlBackendImpl::driverNames() const {
  std::string names;
  if (const char* video = SDL_GetCurrentVideoDriver()) names = video;
  const std::string renderer = screen_.pathName();
  if (!renderer.empty()) names += " / " + renderer;
  return names;
}

uint64_t SdlBackendImpl::clockSeed() {
  using namespace std::chrono;
  const auto wall_ns = static_cast<uint64_t>(
      duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count());
  const auto steady_ns = static_cast<uint64_t>(
      duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
  return splitMix64(wall_ns ^ splitMix64(steady_ns));
}

void SdlBackendImpl::writeConsole(std::string_view utf8) {
  errno = 0;
  const bool written = writeText(stdout, utf8);
  if (!written && consoleFailure_.empty()) {
    consoleFailure_ = std::strerror(errno != 0 ? errno : EIO);
  }
}

void SdlBackendImpl::writeError(std::string_view utf8) {
  if (!windowShown_) errorsBeforeWindow_ += utf8;
  writeText(stderr, utf8);
}

}  // namespace

std::unique_ptr<SdlBackend> makeSdlBackend(PresentPath path) {
  return std::make_unique<SdlBackendImpl>(path);
}

}  // namespace quorvalent
