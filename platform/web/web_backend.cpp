// The browser backend: the wasm side. Waits suspend the program through
// Asyncify until the page's timer or input wakes it, so nothing spins; the
// page's keydown handler calls in here while the program is suspended, as an
// interrupt would.
#include "platform/web/web_backend.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/frame_pixels.h"
#include "platform/base/framebuffer.h"

// The page's side lives in web_backend.js (the object QuorvalentWeb). The
// bodies are JavaScript, which clang-format would mangle (`!==`).
// clang-format off
EM_JS(int, tennis_js_open_screen, (), { return QuorvalentWeb.openScreen(); });
EM_JS(void, tennis_js_close_screen, (), { QuorvalentWeb.closeScreen(); });
EM_JS(void, tennis_js_present, (const void* rgba, int first_row, int rows),
      { QuorvalentWeb.present(rgba, first_row, rows); });
EM_ASYNC_JS(void, tennis_js_wait, (double timeout_ms), { await QuorvalentWeb.wait(timeout_ms); });
EM_JS(void, tennis_js_set_tone, (int freq_hz), { QuorvalentWeb.setTone(freq_hz); });
EM_JS(void, tennis_js_write, (int stream, const char* utf8, int size),
      { QuorvalentWeb.write(stream, UTF8ToString(utf8, size)); });
EM_JS(void, tennis_js_finish, (int status, int keep_screen),
      { QuorvalentWeb.finish(status, keep_screen !== 0); });
EM_JS(void, tennis_js_show_screen, (int kind), { QuorvalentControls.setScreen(kind); });
EM_JS(void, tennis_js_repeated, (int ascii, int scan), { QuorvalentWeb.repeated(ascii, scan); });
EM_JS(double, tennis_js_epoch_us, (), { return (performance.timeOrigin + performance.now()) * 1000; });
// clang-format on

namespace quorvalent {
namespace {

constexpr double kForever = -1;

WebBackend* g_active = nullptr;

// Filled by the page before it calls tennis_web_key_down.
struct KeyText {
  char code[32];
  char key[32];
};
KeyText g_keyText{};

// The held controls' repeats, which go in as the game looks for a key: the
// page hears of each (its tests log every key that reaches the game).
class TellingSink final : public InputSink {
 public:
  explicit TellingSink(InputSink& to) : to_(to) {}
  void keyPressed(PcKey key) override {
    to_.keyPressed(key);
    tennis_js_repeated(key.ascii, key.scan);
  }
  void breakPressed() override { to_.breakPressed(); }
  QueueCounts queueCounts() const override { return to_.queueCounts(); }

 private:
  InputSink& to_;
};

}  // namespace

WebBackend::WebBackend() : pixels_(static_cast<std::size_t>(kScreenWidth) * kScreenHeight) {
  g_active = this;
}

WebBackend::~WebBackend() {
  if (g_active == this) g_active = nullptr;
}

bool WebBackend::openScreen(std::string& error) {
  if (!tennis_js_open_screen()) {
    error = "the page cannot draw on its canvas";
    return false;
  }
  input_.setScreenOpen(true);
  presentedGeneration_ = ~uint64_t{0};
  changed_.forget();
  return true;
}

void WebBackend::closeScreen() {
  input_.setScreenOpen(false);
  input_.gate().reset();
  if (!screenHeld_) tennis_js_close_screen();
}

// The closing text screen: shown now, and kept on the canvas once the run is
// over, with the page's end below it; the page has no key to wait for.
void WebBackend::holdScreen(const FrameBuffer& fb, InputSink& /*sink*/) {
  present(fb);
  screenHeld_ = true;
}

int64_t WebBackend::nowUs() {
  return static_cast<int64_t>(emscripten_get_now() * 1000);
}

bool WebBackend::waitUs(int64_t end_us, InputSink& sink) {
  const uint64_t before = input_.gate().delivered();
  if (end_us == kNoWait) {
    if (input_.owesPageATurn(emscripten_get_now())) suspend(0, sink);
    // What is held repeats (the gate lets it in while the game looks for a
    // key), or once the pause that holds the game now is over.
    if (input_.paused()) {
      repeatOwed_ = true;
    } else {
      repeatHeld(sink);
    }
    return input_.gate().delivered() != before;
  }
  // Until the page's next input: nothing else can change what the caller
  // waits for, so waking on a timer would only spend the tab's CPU.
  const bool forever = end_us == kNoDeadline;
  const int64_t left_us = forever ? 0 : end_us - nowUs();
  if (!forever && left_us <= 0) return false;
  suspend(forever ? kForever : static_cast<double>(left_us) / 1000, sink);
  if (repeatOwed_ && !input_.paused()) {
    repeatOwed_ = false;
    repeatHeld(sink);
  }
  return forever || input_.gate().delivered() != before || nowUs() < end_us;
}

void WebBackend::repeatHeld(InputSink& sink) {
  TellingSink telling(sink);
  input_.repeatHeld(static_cast<int64_t>(emscripten_get_now()), telling);
}

void WebBackend::setTone(int freq_hz) {
  if (freq_hz == tone_hz_) return;
  tone_hz_ = freq_hz;
  tennis_js_set_tone(freq_hz);
}

int WebBackend::keyDown(const web::KeyDown& event, int hold) {
  return input_.keyDown(event, hold, static_cast<int64_t>(emscripten_get_now()));
}

void WebBackend::suspend(double timeout_ms, InputSink& sink) {
  input_.suspending(sink);
  tennis_js_wait(timeout_ms);
  input_.resumed(emscripten_get_now());
}

// A game frame changes a few rows around the ball and rackets.
void WebBackend::present(const FrameBuffer& fb) {
  if (!input_.screenOpen() || fb.generation() == presentedGeneration_) return;
  presentedGeneration_ = fb.generation();
  static const PixelTable kRgba = packPalette(0, 8, 16);  // bytes R, G, B, A
  int first = kScreenHeight;
  int end = 0;
  for (const PixelRect& r : changed_.take(fb)) {
    convertScaled(fb, r, kRgba, 1, pixels_.data() + r.y * kScreenWidth + r.x, kScreenWidth * 4);
    first = std::min(first, r.y);
    end = std::max(end, r.y + r.h);
  }
  if (first < end) tennis_js_present(pixels_.data(), first, end - first);
}
void WebBackend::showingScreen(ScreenKind kind) {
  // The page's controls and help follow the screen, and so do the pads.
  input_.setScreen(kind);
  tennis_js_show_screen(static_cast<int>(kind));
}

int WebBackend::padDetach(int slot) {
  return input_.padDetach(slot);
}

int WebBackend::pad(int slot, const PadState& state) {
  return input_.pad(slot, state, static_cast<int64_t>(emscripten_get_now()));
}

uint64_t WebBackend::clockSeed() {
  // Microseconds of the time of day; PCG's seeding spreads nearby seeds apart.
  return static_cast<uint64_t>(tennis_js_epoch_us());
}

void WebBackend::writeConsole(std::string_view utf8) {
  tennis_js_write(1, utf8.data(), static_cast<int>(utf8.size()));
}
void WebBackend::writeError(std::string_view utf8) {
  tennis_js_write(2, utf8.data(), static_cast<int>(utf8.size()));
}

void WebBackend::finish(int status) {
  tennis_js_finish(status, screenHeld_ ? 1 : 0);
}

}  // namespace quorvalent

extern "C" {

// Where the page writes a keydown's code and key before calling in.
EMSCRIPTEN_KEEPALIVE void* tennis_web_key_text() {
  return &quorvalent::g_keyText;
}

// A keydown (or a button standing for one); returns KeyReply bits.
EMSCRIPTEN_KEEPALIVE int tennis_web_key_down(int flags) {
  using namespace quorvalent;
  const web::KeyDown event = web::keyDownFromPage(g_keyText.code, g_keyText.key, flags);
  if (g_active == nullptr)
    return web::decideKeyDown(event).preventDefault ? web::kReplyPreventDefault : 0;
  return g_active->keyDown(event, flags >> web::kHoldShift & 15);
}

// The pads: a slot for a pad the page found, one gone, and a pad's buttons
// (bit n for PadControl n) and left stick.
EMSCRIPTEN_KEEPALIVE int tennis_web_pad_attach() {
  return quorvalent::g_active == nullptr ? -1 : quorvalent::g_active->padAttach();
}
EMSCRIPTEN_KEEPALIVE int tennis_web_pad_detach(int slot) {
  return quorvalent::g_active == nullptr ? 0 : quorvalent::g_active->padDetach(slot);
}
EMSCRIPTEN_KEEPALIVE int tennis_web_pad(int slot, int pressed, double stick_x, double stick_y) {
  using namespace quorvalent;
  if (g_active == nullptr) return 0;
  PadState state;
  for (int i = 0; i < kPadControlCount; ++i) state.pressed[i] = (pressed >> i & 1) != 0;
  state.stickX = static_cast<float>(stick_x);
  state.stickY = static_cast<float>(stick_y);
  return g_active->pad(slot, state);
}

// A held touch control let go: it repeats no more.
EMSCRIPTEN_KEEPALIVE void tennis_web_let_go(int hold) {
  if (quorvalent::g_active != nullptr) quorvalent::g_active->letGo(hold);
}

// For the page's help: the pads' table as text.
EMSCRIPTEN_KEEPALIVE const char* tennis_web_pad_table() {
  static const std::string text = quorvalent::padBindingsText();
  return text.c_str();
}

}  // extern "C"
