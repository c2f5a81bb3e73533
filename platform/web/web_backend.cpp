// The browser backend: the wasm side. Waits suspend the program through
// Asyncify until the page's timer or input wakes it, so nothing spins; the
// page's keydown handler calls in here while the program is suspended, as an
// interrupt would.
#include "platform/web/web_backend.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/base/framebuffer.h"
#include "platform/web/web_keys.h"

// The page's side lives in web_backend.js (the object QuorvalentWeb).
EM_JS(int, qt_js_open_screen, (), { return QuorvalentWeb.openScreen(); });
EM_JS(void, qt_js_close_screen, (), { QuorvalentWeb.closeScreen(); });
EM_JS(void, qt_js_present, (const void* rgba, int first_row, int rows),
      { QuorvalentWeb.present(rgba, first_row, rows); });
EM_ASYNC_JS(void, qt_js_wait, (double timeout_ms), { await QuorvalentWeb.wait(timeout_ms); });
EM_JS(void, qt_js_set_tone, (int freq_hz), { QuorvalentWeb.setTone(freq_hz); });
EM_JS(void, qt_js_write, (int stream, const char* utf8, int size),
      { QuorvalentWeb.write(stream, UTF8ToString(utf8, size)); });
EM_JS(void, qt_js_finish, (int status), { QuorvalentWeb.finish(status); });
EM_JS(double, qt_js_epoch_us, (), { return (performance.timeOrigin + performance.now()) * 1000; });

namespace quorvalent {
namespace {

// The longest the program runs without letting the page take input and draw.
constexpr double kMaxBusy_ms = 50;
constexpr double kForever = -1;

// Palette indices as canvas bytes R, G, B, A (one little-endian word each).
std::array<uint32_t, 16> makeRgbaTable() {
  std::array<uint32_t, 16> rgba{};
  for (std::size_t i = 0; i < kPalette.size(); ++i) {
    rgba[i] =
        0xFF000000u | uint32_t{kPalette[i].b} << 16 | uint32_t{kPalette[i].g} << 8 | kPalette[i].r;
  }
  return rgba;
}

WebBackend::Impl* g_active = nullptr;

// Filled by the page before it calls qt_web_key_down.
struct KeyText {
  char code[32];
  char key[32];
};
KeyText g_keyText{};

enum KeyFlags : int {
  kShift = 1,
  kCtrl = 2,
  kAlt = 4,
  kAltGraph = 8,
  kRepeat = 16,
};

enum KeyReply : int {
  kReplyPreventDefault = 1,
  kReplyFullscreen = 2,
  kReplyScreenshot = 4,
  kReplyWake = 8,  // something reached the game, or a pause ended
};

}  // namespace

class WebBackend::Impl {
 public:
  Impl() { g_active = this; }
  ~Impl() {
    if (g_active == this) g_active = nullptr;
  }

  bool openScreen(std::string& error) {
    if (!qt_js_open_screen()) {
      error = "the page cannot draw on its canvas";
      return false;
    }
    screenOpen_ = true;
    presentedGeneration_ = ~uint64_t{0};
    repaintAll_ = true;
    return true;
  }

  void closeScreen() {
    screenOpen_ = false;
    gate_.reset();
    qt_js_close_screen();
  }

  static int64_t nowUs() { return static_cast<int64_t>(emscripten_get_now() * 1000); }

  void poll(const FrameBuffer& fb, InputSink& sink) {
    if (emscripten_get_now() - lastSuspendMs_ > kMaxBusy_ms) suspend(0, fb, sink);
    holdWhilePaused(fb, sink);
    present(fb);
  }

  // Until the page's next input: nothing else can change what the caller
  // polls for, so waking on a timer would only spend the tab's CPU.
  void idle(const FrameBuffer& fb, InputSink& sink) {
    suspend(kForever, fb, sink);
    holdWhilePaused(fb, sink);
  }

  void waitForInput(const FrameBuffer& fb, InputSink& sink) {
    const uint64_t before = gate_.delivered();
    holdWhilePaused(fb, sink);
    while (gate_.delivered() == before) suspend(kForever, fb, sink);
    holdWhilePaused(fb, sink);
  }

  void waitUntilUs(int64_t end_us, const FrameBuffer& fb, InputSink& sink) {
    holdWhilePaused(fb, sink);
    for (;;) {
      const int64_t left_us = end_us - nowUs();
      if (left_us <= 0) break;
      suspend(static_cast<double>(left_us) / 1000, fb, sink);
      holdWhilePaused(fb, sink);
    }
  }

  void setTone(int freq_hz) {
    if (freq_hz == tone_hz_) return;
    tone_hz_ = freq_hz;
    qt_js_set_tone(freq_hz);
  }

  // From the page, while the program is suspended in one of the waits above.
  int keyDown(const web::KeyDown& event) {
    const web::KeyOutcome outcome = web::decideKeyDown(event);
    int reply = outcome.preventDefault ? kReplyPreventDefault : 0;
    if (sink_ == nullptr || !screenOpen_) return reply;
    switch (gate_.press(outcome.press, *sink_)) {
      case GateVerdict::kWake:
        return reply | kReplyWake;
      case GateVerdict::kFullscreen:
        return reply | kReplyFullscreen;
      case GateVerdict::kScreenshot:
        return reply | kReplyScreenshot;
      default:
        return reply;
    }
  }

 private:
  // Hands control to the page for up to timeout_ms (forever when negative),
  // or until input wakes it; keys arrive through keyDown meanwhile.
  void suspend(double timeout_ms, const FrameBuffer& fb, InputSink& sink) {
    present(fb);
    sink_ = &sink;
    qt_js_wait(timeout_ms);
    sink_ = nullptr;
    lastSuspendMs_ = emscripten_get_now();
  }

  void holdWhilePaused(const FrameBuffer& fb, InputSink& sink) {
    while (gate_.paused()) suspend(kForever, fb, sink);
  }

  // Only the band of rows that changed since the last picture is converted
  // and sent: a game frame changes a few rows around the ball and rackets.
  void present(const FrameBuffer& fb) {
    if (!screenOpen_ || fb.generation() == presentedGeneration_) return;
    presentedGeneration_ = fb.generation();
    static const std::array<uint32_t, 16> kRgba = makeRgbaTable();
    int first = -1;
    int last = -1;
    for (int y = 0; y < kScreenHeight; ++y) {
      const uint8_t* row = fb.data() + y * kScreenWidth;
      uint8_t* shown = shown_.data() + y * kScreenWidth;
      if (!repaintAll_ && std::memcmp(row, shown, kScreenWidth) == 0) continue;
      std::memcpy(shown, row, kScreenWidth);
      uint32_t* out = pixels_.data() + y * kScreenWidth;
      for (int x = 0; x < kScreenWidth; ++x) out[x] = kRgba[row[x] & 15];
      if (first < 0) first = y;
      last = y;
    }
    repaintAll_ = false;
    if (first >= 0) qt_js_present(pixels_.data(), first, last - first + 1);
  }

  InputSink* sink_ = nullptr;
  KeyGate gate_;
  bool screenOpen_ = false;
  uint64_t presentedGeneration_ = 0;
  bool repaintAll_ = true;
  int tone_hz_ = 0;
  double lastSuspendMs_ = 0;
  std::array<uint8_t, kScreenWidth * kScreenHeight> shown_{};    // palette indices on the canvas
  std::array<uint32_t, kScreenWidth * kScreenHeight> pixels_{};  // the same, as canvas bytes
};

WebBackend::WebBackend() : impl_(std::make_unique<Impl>()) {}
WebBackend::~WebBackend() = default;

bool WebBackend::openScreen(std::string& error) {
  return impl_->openScreen(error);
}
void WebBackend::closeScreen() {
  impl_->closeScreen();
}
int64_t WebBackend::nowUs() {
  return Impl::nowUs();
}
void WebBackend::poll(const FrameBuffer& fb, InputSink& sink) {
  impl_->poll(fb, sink);
}
void WebBackend::idle(const FrameBuffer& fb, InputSink& sink) {
  impl_->idle(fb, sink);
}
void WebBackend::waitForInput(const FrameBuffer& fb, InputSink& sink) {
  impl_->waitForInput(fb, sink);
}
void WebBackend::waitUntilUs(int64_t end_us, const FrameBuffer& fb, InputSink& sink) {
  impl_->waitUntilUs(end_us, fb, sink);
}
void WebBackend::setTone(int freq_hz) {
  impl_->setTone(freq_hz);
}

uint64_t WebBackend::clockSeed() {
  // Microseconds of the time of day; PCG's seeding spreads nearby seeds apart.
  return static_cast<uint64_t>(qt_js_epoch_us());
}

void WebBackend::writeConsole(std::string_view utf8) {
  qt_js_write(1, utf8.data(), static_cast<int>(utf8.size()));
}
void WebBackend::writeError(std::string_view utf8) {
  qt_js_write(2, utf8.data(), static_cast<int>(utf8.size()));
}

void WebBackend::finish(int status) {
  qt_js_finish(status);
}

}  // namespace quorvalent

extern "C" {

// Where the page writes a keydown's code and key before calling in.
EMSCRIPTEN_KEEPALIVE void* qt_web_key_text() {
  return &quorvalent::g_keyText;
}

// A keydown (or a button standing for one); returns KeyReply bits.
EMSCRIPTEN_KEEPALIVE int qt_web_key_down(int flags) {
  using namespace quorvalent;
  web::KeyDown event;
  event.code = std::string_view(g_keyText.code);
  event.key = std::string_view(g_keyText.key);
  event.shift = (flags & kShift) != 0;
  event.ctrl = (flags & kCtrl) != 0;
  event.alt = (flags & kAlt) != 0;
  event.altGraph = (flags & kAltGraph) != 0;
  event.repeat = (flags & kRepeat) != 0;
  if (g_active == nullptr)
    return web::decideKeyDown(event).preventDefault ? kReplyPreventDefault : 0;
  return g_active->keyDown(event);
}

}  // extern "C"
