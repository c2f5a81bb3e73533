#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/base/gamepad.h"
#include "platform/base/key_gate.h"
#include "platform/web/web_keys.h"

namespace quorvalent::web {

// A keydown's modifiers, as the page passes them.
enum KeyFlags : int {
  kShift = 1,
  kCtrl = 2,
  kAlt = 4,
  kAltGraph = 8,
  kRepeat = 16,
};
constexpr int kHoldShift = 8;  // bits 8 … 11: a held touch control's hold

// What the page is told back about a key or a pad.
enum KeyReply : int {
  kReplyPreventDefault = 1,
  kReplyFullscreen = 2,
  kReplyScreenshot = 4,
  kReplyWake = 8,  // something reached the game, or a pause ended
};
constexpr int kReplyKeysShift = 8;  // the pads' replies: how many keys went in

// The longest the program runs without letting the page take input and draw.
constexpr double kMaxBusy_ms = 50;

// A keydown from the page's code, key and KeyFlags.
KeyDown keyDownFromPage(std::string_view code, std::string_view key, int flags);

// The browser backend's input, without the page: what reaches the game from
// the page's keys and pads (only while a wait takes input, through one gate),
// the reply bits the page gets, when the program owes the page a turn, and
// whether the game is paused. Built and tested natively.
class PageInput {
 public:
  KeyGate& gate() { return gate_; }
  Gamepads& pads() { return pads_; }
  void setScreenOpen(bool open) { screenOpen_ = open; }
  // A new screen: the pads and the touch controls hold nothing there.
  void setScreen(ScreenKind kind);
  bool screenOpen() const { return screenOpen_; }

  // The program hands the page its turn, taking keys into sink meanwhile,
  // and has it back at now_ms.
  void suspending(InputSink& sink) { sink_ = &sink; }
  void resumed(double now_ms) {
    sink_ = nullptr;
    lastSuspendMs_ = now_ms;
  }
  // The program has run past its budget since the page last had a turn.
  bool owesPageATurn(double now_ms) const { return now_ms - lastSuspendMs_ > kMaxBusy_ms; }
  // The game is held by Pause; the waits hand the page turns meanwhile.
  bool paused() const { return gate_.paused(); }

  // The page's calls while the program is suspended; each returns KeyReply
  // bits, the pads' from bit kReplyKeysShift on how many keys reached the game.
  // A held touch control names its hold (1 … kTouchHolds; 0 for none): the
  // program repeats it, as the pads' directions, until letGo(hold).
  static constexpr int kTouchHolds = 15;
  int keyDown(const KeyDown& event, int hold = 0, int64_t now_ms = 0);
  void letGo(int hold);
  // The game looks for a key: what is held repeats now, once the game has
  // read the key before (during a frame's delay no repeat goes in).
  void repeatHeld(int64_t now_ms, InputSink& sink);
  int padAttach() { return pads_.attach(); }
  int padDetach(int slot);
  int pad(int slot, const PadState& state, int64_t now_ms);

 private:
  template <typename Send>
  int throughPads(Send send);

  InputSink* sink_ = nullptr;  // while suspended
  KeyGate gate_;
  Gamepads pads_;
  std::array<HeldControl, kTouchHolds + 1> touchHolds_{};
  bool screenOpen_ = false;
  double lastSuspendMs_ = 0;
};

}  // namespace quorvalent::web
