#include "platform/net/guest_run.h"

#include <mutex>
#include <vector>

#include "platform/base/framebuffer.h"

namespace quorvalent::net {

void GuestWake::setWaker(std::function<void()> wake) {
  std::lock_guard lock(mutex_);
  wake_ = std::move(wake);
}

void GuestWake::wake() {
  std::lock_guard lock(mutex_);
  if (wake_) wake_();
}

int runGuest(Backend& backend, GuestClient& client) {
  struct Hands final : InputSink {
    explicit Hands(GuestClient& to) : client(to) {}
    void keyPressed(PcKey key) override {
      if (key == characterKey(kCtrlQKey)) {
        left = true;
      } else {
        client.press(key);
      }
    }
    // Never looking, to the window's held controls (its pads): they send
    // their first key and their stop, and no repeats, which would crowd the
    // host's queue at their pace and lose the stop; a keyboard's repeats
    // go as ever. The host's game reads, not the guest's window.
    QueueCounts queueCounts() const override { return {0, 0, false}; }
    void breakPressed() override { left = true; }
    void screenLost(std::string_view) override { left = true; }
    GuestClient& client;
    bool left = false;
  } hands(client);

  std::string error;
  if (!backend.openScreen(error)) {
    backend.reportError(error);
    return 1;
  }
  FrameBuffer fb;
  std::vector<HostMessage> messages;
  std::string closing;
  std::string reason;
  bool ended = false;
  while (!hands.left && !ended) {
    messages.clear();
    client.take(messages);
    for (const HostMessage& message : messages) {
      if (const auto* tiles = std::get_if<Tiles>(&message)) {
        for (const Tile& tile : tiles->tiles) {
          const int left = tile.index % kTileColumns * kTileSide;
          const int top = tile.index / kTileColumns * kTileSide;
          for (int i = 0; i < kTilePixels; ++i) {
            fb.putPixel(left + i % kTileSide, top + i / kTileSide, tile.pixels[i]);
          }
        }
      } else if (const auto* tone = std::get_if<Tone>(&message)) {
        backend.setTone(tone->freq_hz);
      } else if (const auto* screen = std::get_if<Screen>(&message)) {
        backend.showingScreen(screen->kind);
      } else if (const auto* lines = std::get_if<Closing>(&message)) {
        closing = lines->text;
      }
    }
    // What came before the close is shown first.
    if (messages.empty() && client.ended(reason)) {
      ended = true;
      break;
    }
    if (messages.empty())
      backend.idle(fb, hands);
    else
      backend.poll(fb, hands);
  }
  backend.setTone(0);
  backend.closeScreen();
  if (!closing.empty()) {
    backend.writeConsole(closing);
    return 0;
  }
  if (hands.left) return 0;
  backend.reportError("the host's line closed: " + (reason.empty() ? "no reason given" : reason));
  return 1;
}

}  // namespace quorvalent::net
