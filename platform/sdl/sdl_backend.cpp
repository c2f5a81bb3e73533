#include "platform/sdl/sdl_backend.h"

#include <SDL.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>

#include "platform/cp866.h"
#include "platform/framebuffer.h"
#include "platform/pc_keys.h"
#include "platform/png.h"
#include "platform/sdl/frame_pixels.h"
#include "platform/sdl/screenshot_name.h"
#include "platform/sdl/square_wave.h"
#include "platform/sdl/window_layout.h"

namespace quorvalent {
namespace {

// SDL's scancodes are USB HID usages, the numbering translateKeyDown takes.
static_assert(SDL_SCANCODE_A == hid::kA && SDL_SCANCODE_Z == hid::kA + 25);
static_assert(SDL_SCANCODE_1 == hid::k1 && SDL_SCANCODE_0 == hid::k1 + 9);
static_assert(SDL_SCANCODE_RETURN == hid::kEnter && SDL_SCANCODE_ESCAPE == hid::kEscape);
static_assert(SDL_SCANCODE_F1 == hid::kF1 && SDL_SCANCODE_F12 == hid::kF1 + 11);
static_assert(SDL_SCANCODE_PRINTSCREEN == hid::kPrintScreen && SDL_SCANCODE_PAUSE == hid::kPause);
static_assert(SDL_SCANCODE_UP == hid::kUp && SDL_SCANCODE_DELETE == hid::kDelete);
static_assert(SDL_SCANCODE_KP_ENTER == hid::kKeypadEnter && SDL_SCANCODE_KP_0 == hid::kKeypad0);
static_assert(SDL_SCANCODE_KP_PERIOD == hid::kKeypadPeriod);

constexpr const char* kTitle = "Quorvalent Tennis";
constexpr int kAudioRate_hz = 48000;
constexpr int kAudioBufferFrames = 256;  // 5.3 ms, so a tone starts well within 30 ms
constexpr float kToneAmplitude = 0.25f;
// The longest a blocking wait sleeps before it looks at the signal flag again.
constexpr int kWaitSlice_ms = 50;
constexpr int kIdleWait_ms = 10;

// Set by SIGINT and SIGTERM, taken as Ctrl+Break when events are next pumped.
std::atomic<bool> g_breakSignal{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void onBreakSignal(int) {
  g_breakSignal.store(true);
}

bool isModifierKey(SDL_Scancode scancode) {
  return (scancode >= SDL_SCANCODE_LCTRL && scancode <= SDL_SCANCODE_RGUI) ||
         scancode == SDL_SCANCODE_CAPSLOCK || scancode == SDL_SCANCODE_NUMLOCKCLEAR ||
         scancode == SDL_SCANCODE_SCROLLLOCK || scancode == SDL_SCANCODE_MODE;
}

KeyMods keyModsOf(Uint16 mod) {
  KeyMods mods;
  mods.shift = (mod & KMOD_SHIFT) != 0;
  mods.ctrl = (mod & KMOD_CTRL) != 0;
  mods.alt = (mod & KMOD_ALT) != 0;
  mods.numLock = (mod & KMOD_NUM) != 0;
  return mods;
}

// Drivers that show nothing: SDL falls back to one of them when there is no
// display, and they only count when asked for by name.
bool isInvisibleDriver(const char* driver) {
  return driver != nullptr &&
         (SDL_strcasecmp(driver, "offscreen") == 0 || SDL_strcasecmp(driver, "dummy") == 0);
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

void writeErrorLine(const std::string& message) {
  std::fprintf(stderr, "Quorvalent Tennis: %s\n", message.c_str());
  std::fflush(stderr);
}

std::string sdlError(const char* what) {
  std::string message = what;
  message += ": ";
  message += SDL_GetError();
  return message;
}

// Lower case for the letters a key can carry in the layouts code page 866 serves.
char32_t foldCase(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 0x20;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;  // А .. Я
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;  // Ё, Є, Ї, Ў ...
  return c;
}

// Right Alt alone may be AltGr, which types a character of the layout's own
// (AltGr+Q is "@" on a German keyboard). It is AltGr when the text that comes
// with the key is not the key's own letter; then that text is the key.
bool typesAltGrText(const SDL_Keysym& keysym) {
  if ((keysym.mod & KMOD_RALT) == 0 || (keysym.mod & (KMOD_LALT | KMOD_CTRL)) != 0) return false;
  SDL_Event next;
  if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 1 ||
      next.type != SDL_TEXTINPUT) {
    return false;
  }
  char32_t text = 0;
  return decodeUtf8(next.text.text, 0, text) != 0 &&
         foldCase(text) != foldCase(static_cast<char32_t>(keysym.sym));
}

}  // namespace

class SdlBackend::Impl {
 public:
  Impl();
  ~Impl();

  bool openScreen(std::string& error);
  void closeScreen();
  int64_t nowUs() const;
  // nowMs() as the caller sees it, remembering when it was read.
  int64_t readMs() {
    lastReadUs_ = nowUs();
    return lastReadUs_ / 1000;
  }
  void poll(const FrameBuffer& fb, InputSink& sink) { service(0, fb, sink); }
  void idle(const FrameBuffer& fb, InputSink& sink);
  void waitForInput(const FrameBuffer& fb, InputSink& sink);
  void waitUntil(int64_t deadline_ms, const FrameBuffer& fb, InputSink& sink);
  void setTone(int freq_hz);

  PresentCounts counts() const { return counts_; }
  bool audioOpen() const { return audio_ != 0; }
  std::string driverNames() const;
  Snapshot snapshot();

 private:
  static void SDLCALL audioCallback(void* userdata, Uint8* stream, int len);

  bool createTexture(std::string& error);
  void openAudio();
  void closeAudio();

  // Waits up to timeout_ms for an event, handles all that are queued, holds
  // while paused and shows the screen.
  void service(int timeout_ms, const FrameBuffer& fb, InputSink& sink);
  void handleEvents(int timeout_ms, const FrameBuffer& fb, InputSink& sink);
  void handle(const SDL_Event& event, const FrameBuffer& fb, InputSink& sink);
  void keyDown(const SDL_KeyboardEvent& key, const FrameBuffer& fb, InputSink& sink);
  void textInput(const char* utf8, InputSink& sink);
  void deliver(InputSink& sink, PcKey key);
  void deliverBreak(InputSink& sink);
  void suppressTextOf(SDL_Scancode scancode);

  void toggleFullscreen();
  void saveScreenshot(const FrameBuffer& fb);
  void present(const FrameBuffer& fb);
  void upload(const FrameBuffer& fb);
  void draw();

  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  int64_t lastReadUs_ = 0;
  struct sigaction oldSigint_ {};
  struct sigaction oldSigterm_ {};

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  bool uploaded_ = false;
  uint64_t uploadedGeneration_ = 0;
  bool redraw_ = true;
  PresentCounts counts_;

  SDL_AudioDeviceID audio_ = 0;
  bool audioTried_ = false;
  std::unique_ptr<SquareWave> wave_;
  int tone_hz_ = 0;

  bool paused_ = false;
  // The text a key down would also type, when the key already gave its code.
  bool suppressText_ = false;
  SDL_Scancode suppressScancode_ = SDL_SCANCODE_UNKNOWN;
  uint64_t delivered_ = 0;  // keys and breaks handed to a sink
};

SdlBackend::Impl::Impl() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // ours below act as Ctrl+Break
  SDL_SetHint(SDL_HINT_APP_NAME, kTitle);
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
  struct sigaction action {};
  action.sa_handler = onBreakSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &oldSigint_);
  sigaction(SIGTERM, &action, &oldSigterm_);
}

SdlBackend::Impl::~Impl() {
  closeAudio();
  closeScreen();
  SDL_Quit();
  sigaction(SIGINT, &oldSigint_, nullptr);
  sigaction(SIGTERM, &oldSigterm_, nullptr);
}

int64_t SdlBackend::Impl::nowUs() const {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                               start_)
      .count();
}

bool SdlBackend::Impl::openScreen(std::string& error) {
  if (window_ != nullptr) return true;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = sdlError("cannot start SDL's video");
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
  SDL_Rect usable{0, 0, kScreenWidth, kScreenHeight};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
  const WindowPlan plan = planWindow({usable.x, usable.y, usable.w, usable.h});
  window_ = SDL_CreateWindow(kTitle, plan.rect.x, plan.rect.y, plan.rect.w, plan.rect.h,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_ == nullptr) {
    error = sdlError("cannot open the game's window");
    closeScreen();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, kScreenWidth / 2, kScreenHeight / 2);
  // No vsync: a poll inside a frame must not wait for the display.
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (renderer_ == nullptr) {
    error = sdlError("cannot draw in the game's window");
    closeScreen();
    return false;
  }
  if (!createTexture(error)) {
    closeScreen();
    return false;
  }
  // Only keys, text and the window's own events wake a wait.
  for (Uint32 type : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL,
                      SDL_FINGERDOWN, SDL_FINGERUP, SDL_FINGERMOTION}) {
    SDL_EventState(type, SDL_IGNORE);
  }
  SDL_StartTextInput();
  paused_ = false;
  suppressText_ = false;
  // Black at once rather than whatever the window held.
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderPresent(renderer_);
  openAudio();
  return true;
}

bool SdlBackend::Impl::createTexture(std::string& error) {
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                               kScreenWidth, kScreenHeight);
  if (texture_ == nullptr) {
    error = sdlError("cannot make the screen's texture");
    return false;
  }
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  uploaded_ = false;
  redraw_ = true;
  return true;
}

void SdlBackend::Impl::closeScreen() {
  if (window_ == nullptr) return;
  SDL_StopTextInput();
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  paused_ = false;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// --- sound ---

void SDLCALL SdlBackend::Impl::audioCallback(void* userdata, Uint8* stream, int len) {
  auto* self = static_cast<Impl*>(userdata);
  self->wave_->render(reinterpret_cast<float*>(stream), len / static_cast<int>(sizeof(float)));
}

// Apart from the video: without a working audio device the game plays silently.
void SdlBackend::Impl::openAudio() {
  if (audioTried_) return;
  audioTried_ = true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  SDL_AudioSpec want{};
  want.freq = kAudioRate_hz;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = kAudioBufferFrames;
  want.callback = audioCallback;
  want.userdata = this;
  SDL_AudioSpec have{};
  audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (audio_ == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  wave_ = std::make_unique<SquareWave>(have.freq, kToneAmplitude);
  SDL_PauseAudioDevice(audio_, 0);
}

void SdlBackend::Impl::closeAudio() {
  if (audio_ == 0) return;
  if (tone_hz_ != 0) {
    // Let the tone ramp out and reach the device, so that leaving never clicks.
    setTone(0);
    for (int i = 0; i < 50; ++i) {
      SDL_LockAudioDevice(audio_);
      const bool silent = wave_->silent();
      SDL_UnlockAudioDevice(audio_);
      if (silent) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
  }
  SDL_CloseAudioDevice(audio_);
  audio_ = 0;
  wave_.reset();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlBackend::Impl::setTone(int freq_hz) {
  if (freq_hz == tone_hz_) return;
  tone_hz_ = freq_hz;
  if (audio_ == 0) return;
  // Built out here, so the audio thread is held only for a swap.
  std::vector<float> period = bandLimitedSquarePeriod(freq_hz, wave_->sampleRate());
  SDL_LockAudioDevice(audio_);
  wave_->request(freq_hz, period);
  SDL_UnlockAudioDevice(audio_);
}

// --- waiting and input ---

void SdlBackend::Impl::idle(const FrameBuffer& fb, InputSink& sink) {
  const uint64_t before = delivered_;
  service(0, fb, sink);
  if (delivered_ == before) service(kIdleWait_ms, fb, sink);
}

void SdlBackend::Impl::waitForInput(const FrameBuffer& fb, InputSink& sink) {
  const uint64_t before = delivered_;
  service(0, fb, sink);
  while (delivered_ == before) service(kWaitSlice_ms, fb, sink);
}

void SdlBackend::Impl::waitUntil(int64_t deadline_ms, const FrameBuffer& fb, InputSink& sink) {
  service(0, fb, sink);
  if (nowUs() / 1000 >= deadline_ms) return;
  // The deadline counts from a reading of nowMs(), which drops the
  // microseconds. Waking at the same point within the deadline's millisecond
  // as the caller's last reading makes a delay exact instead of up to 1 ms
  // short, and still returns within that millisecond.
  const int64_t end_us = deadline_ms * 1000 + lastReadUs_ % 1000;
  for (;;) {
    const int64_t left_us = end_us - nowUs();
    if (left_us <= 0) return;
    if (left_us > 2000) {
      // Wake a millisecond early: SDL's timeouts are whole milliseconds.
      service(static_cast<int>(std::min<int64_t>((left_us - 1000) / 1000, kWaitSlice_ms)), fb,
              sink);
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(left_us));
    }
  }
}

void SdlBackend::Impl::service(int timeout_ms, const FrameBuffer& fb, InputSink& sink) {
  handleEvents(timeout_ms, fb, sink);
  while (paused_) {
    present(fb);
    handleEvents(kWaitSlice_ms, fb, sink);
  }
  present(fb);
}

void SdlBackend::Impl::handleEvents(int timeout_ms, const FrameBuffer& fb, InputSink& sink) {
  if (g_breakSignal.exchange(false)) deliverBreak(sink);
  if (window_ == nullptr) {
    if (timeout_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
  } else {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, timeout_ms)) {
      handle(event, fb, sink);
      while (SDL_PollEvent(&event)) handle(event, fb, sink);
    }
  }
  if (g_breakSignal.exchange(false)) deliverBreak(sink);
}

void SdlBackend::Impl::handle(const SDL_Event& event, const FrameBuffer& fb, InputSink& sink) {
  switch (event.type) {
    case SDL_QUIT:
      deliverBreak(sink);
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
          redraw_ = true;
          break;
        default:
          break;
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
      redraw_ = true;
      break;
    case SDL_RENDER_DEVICE_RESET:
      // Every texture is gone with the device: make ours again.
      if (renderer_ != nullptr) {
        if (texture_ != nullptr) SDL_DestroyTexture(texture_);
        std::string error;
        if (!createTexture(error)) writeErrorLine(error);
      }
      break;
    case SDL_KEYDOWN:
      keyDown(event.key, fb, sink);
      break;
    case SDL_KEYUP:
      if (event.key.keysym.scancode == suppressScancode_) suppressText_ = false;
      break;
    case SDL_TEXTINPUT:
      textInput(event.text.text, sink);
      break;
    default:
      break;
  }
}

void SdlBackend::Impl::keyDown(const SDL_KeyboardEvent& key, const FrameBuffer& fb,
                               InputSink& sink) {
  const SDL_Scancode scancode = key.keysym.scancode;
  const KeyMods mods = keyModsOf(key.keysym.mod);
  const TranslatedKey translated = translateKeyDown(static_cast<int>(scancode), mods);
  if (translated.action == KeyAction::kBreak) {
    suppressTextOf(scancode);
    deliverBreak(sink);
    return;
  }
  if (paused_) {
    // The key that ends the pause is swallowed, as on the PC.
    if (!key.repeat && !isModifierKey(scancode)) {
      paused_ = false;
      suppressTextOf(scancode);
    }
    return;
  }
  if ((scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER) && mods.alt) {
    if (!key.repeat) toggleFullscreen();
    suppressTextOf(scancode);
    return;
  }
  if (scancode == SDL_SCANCODE_PRINTSCREEN) {
    if (!key.repeat) saveScreenshot(fb);
    suppressTextOf(scancode);
    return;
  }
  if ((translated.action == KeyAction::kText && !mods.ctrl && !mods.alt) ||
      (translated.action == KeyAction::kKey && typesAltGrText(key.keysym))) {
    suppressText_ = false;  // the character comes as text, in the player's layout
    return;
  }
  suppressTextOf(scancode);
  if (translated.action == KeyAction::kKey) deliver(sink, translated.key);
  if (translated.action == KeyAction::kPause) paused_ = true;
}

void SdlBackend::Impl::suppressTextOf(SDL_Scancode scancode) {
  suppressText_ = true;
  suppressScancode_ = scancode;
}

void SdlBackend::Impl::textInput(const char* utf8, InputSink& sink) {
  if (suppressText_) {
    suppressText_ = false;
    return;
  }
  if (paused_) return;
  for (const char c : cp866FromUtf8(utf8)) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte >= 32) deliver(sink, characterKey(byte));
  }
}

void SdlBackend::Impl::deliver(InputSink& sink, PcKey key) {
  sink.keyPressed(key);
  ++delivered_;
}

void SdlBackend::Impl::deliverBreak(InputSink& sink) {
  paused_ = false;
  sink.breakPressed();
  ++delivered_;
}

// --- the window ---

void SdlBackend::Impl::toggleFullscreen() {
  const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  redraw_ = true;
}

void SdlBackend::Impl::saveScreenshot(const FrameBuffer& fb) {
  const std::string path = nextScreenshotPath(".");
  std::string error = "every name for it is taken";
  if (!path.empty() && writePng(fb, path, error)) return;
  writeErrorLine("the screenshot was not saved: " + error);
}

void SdlBackend::Impl::present(const FrameBuffer& fb) {
  if (renderer_ == nullptr) return;
  const bool changed = !uploaded_ || fb.generation() != uploadedGeneration_;
  if (!changed && !redraw_) return;
  if (changed) upload(fb);
  draw();
  SDL_RenderPresent(renderer_);
  ++counts_.presents;
  redraw_ = false;
}

void SdlBackend::Impl::upload(const FrameBuffer& fb) {
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
  convertFrame(fb, pixels, pitch);
  SDL_UnlockTexture(texture_);
  uploaded_ = true;
  uploadedGeneration_ = fb.generation();
  ++counts_.uploads;
}

void SdlBackend::Impl::draw() {
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  int w = 0;
  int h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  const PixelRect r = letterbox(w, h);
  const SDL_Rect target{r.x, r.y, r.w, r.h};
  SDL_RenderCopy(renderer_, texture_, nullptr, &target);
}

std::string SdlBackend::Impl::driverNames() const {
  std::string names;
  if (const char* video = SDL_GetCurrentVideoDriver()) names = video;
  SDL_RendererInfo info{};
  if (renderer_ != nullptr && SDL_GetRendererInfo(renderer_, &info) == 0) {
    names += " / ";
    names += info.name;
  }
  return names;
}

SdlBackend::Snapshot SdlBackend::Impl::snapshot() {
  Snapshot shot;
  if (renderer_ == nullptr) return shot;
  draw();
  SDL_GetRendererOutputSize(renderer_, &shot.width, &shot.height);
  shot.argb.resize(static_cast<std::size_t>(shot.width) * shot.height);
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, shot.argb.data(),
                           shot.width * 4) != 0) {
    shot = {};
  }
  SDL_RenderPresent(renderer_);
  return shot;
}

// --- the facade ---

SdlBackend::SdlBackend() : impl_(std::make_unique<Impl>()) {}
SdlBackend::~SdlBackend() = default;

bool SdlBackend::openScreen(std::string& error) {
  return impl_->openScreen(error);
}
void SdlBackend::closeScreen() {
  impl_->closeScreen();
}
int64_t SdlBackend::nowMs() {
  return impl_->readMs();
}
void SdlBackend::poll(const FrameBuffer& fb, InputSink& sink) {
  impl_->poll(fb, sink);
}
void SdlBackend::idle(const FrameBuffer& fb, InputSink& sink) {
  impl_->idle(fb, sink);
}
void SdlBackend::waitForInput(const FrameBuffer& fb, InputSink& sink) {
  impl_->waitForInput(fb, sink);
}
void SdlBackend::waitUntil(int64_t deadline_ms, const FrameBuffer& fb, InputSink& sink) {
  impl_->waitUntil(deadline_ms, fb, sink);
}
void SdlBackend::setTone(int freq_hz) {
  impl_->setTone(freq_hz);
}

uint64_t SdlBackend::clockSeed() {
  using namespace std::chrono;
  const auto wall_ns = static_cast<uint64_t>(
      duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count());
  const auto steady_ns = static_cast<uint64_t>(
      duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
  return splitMix64(wall_ns ^ splitMix64(steady_ns));
}

void SdlBackend::writeConsole(std::string_view utf8) {
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  std::fflush(stdout);
}

void SdlBackend::writeError(std::string_view utf8) {
  std::fwrite(utf8.data(), 1, utf8.size(), stderr);
  std::fflush(stderr);
}

SdlBackend::PresentCounts SdlBackend::presentCounts() const {
  return impl_->counts();
}
bool SdlBackend::audioOpen() const {
  return impl_->audioOpen();
}
std::string SdlBackend::driverNames() const {
  return impl_->driverNames();
}
SdlBackend::Snapshot SdlBackend::snapshot() {
  return impl_->snapshot();
}

std::unique_ptr<Backend> makeSdlBackend() {
  return std::make_unique<SdlBackend>();
}

}  // namespace quorvalent
