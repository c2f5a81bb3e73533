#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "platform/base/backend.h"
#include "platform/base/key_gate.h"
#include "platform/base/pc_key.h"

namespace quorvalent {

// A pad's controls as SDL's GameController and the browser's standard
// Gamepad mapping both lay them out (A is the lower face button).
enum class PadControl : uint8_t {
  kLeft,  // the D-pad or the left stick
  kRight,
  kUp,
  kDown,
  kA,
  kB,
  kX,
  kY,
  kBack,
  kStart,
};
inline constexpr int kPadControlCount = 10;

// A key a pad control gives; `none` where it gives nothing.
struct PadKey {
  PcKey key{};
  bool none = true;
};

// What a control does while a name is entered: a pad has no letters, so
// it picks them as an arcade machine's high-score table does, each letter
// typed into the name as a keyboard would type it (a change of letter is a
// Backspace and the new one), so the name's own echo is all there is to see.
enum class NameStep : uint8_t {
  kNoStep,
  kNextLetter,  // the letter at the end of the name one on (A, B, … Z, 0 … 9, A), or a new A
  kPreviousLetter,  // one back, or a new Z
  kNextPlace,       // that letter stays; the next step starts a new one
  kErase,           // Backspace: the letter before can be changed again
  kEnd,             // Enter: at once, an empty name
};

// What one control gives on each screen, for the pad of player 1 and of
// player 2. The one table: both backends and the page's help read it.
struct PadBinding {
  PadControl control;
  const char* name;  // as the help names it
  PadKey title;      // the logo and the welcome screen: any button goes on
  NameStep names;
  PadKey menu;
  PadKey player1;  // in a game
  PadKey player2;
  PadKey stop1;  // sent when a held left or right is let go
  PadKey stop2;
  bool repeats;  // held, it repeats as a held key
};
std::span<const PadBinding, kPadControlCount> padBindings();

// A stick counts as pushed past this much of its travel, and as let go
// under the second figure, so that a stick resting near the edge does not
// flicker between the two.
inline constexpr float kStickPressed = 0.5f;
inline constexpr float kStickReleased = 0.35f;

// The table as text for the page's help: one line per control, its name and
// then the keys for title, names, menu, player 1 and player 2, tab-separated,
// each key as a script names it ("Enter", "Ctrl+Q", "6") or empty; a name
// step as "next letter", "previous letter", "next place", "Backspace" or
// "Enter".
std::string padBindingsText();

// What a pad shows at one moment.
struct PadState {
  // By PadControl; for the directions, the D-pad.
  std::array<bool, kPadControlCount> pressed{};
  float stickX = 0;  // -1 (left) .. 1 (right)
  float stickY = 0;  // -1 (up) .. 1 (down)
};

// The pads plugged in, each in a slot: the first pad is player 1, the
// second player 2 (a slot stays its pad's until it is unplugged). Presses
// become the keys the table gives for the screen the program shows and go
// through the key gate like any key.
class Gamepads {
 public:
  static constexpr int kSlots = 4;
  static constexpr int kNameLength = 7;  // letters a pad types into a name: all that is kept
  // A held letter step repeats this often, slowly enough to stop on a letter.
  static constexpr int64_t kLetterRepeatEvery_ms = 150;

  // A pad was plugged in: its slot, or -1 when every slot is taken.
  int attach();
  // A pad was unplugged: what it held is let go (a stop key for left or right).
  void detach(int slot, KeyGate& gate, InputSink& sink);
  // The pad in slot now shows state; its own repeats due by now_ms go too.
  void update(int slot, const PadState& state, int64_t now_ms, KeyGate& gate, InputSink& sink);
  // Sends the repeats due by now_ms.
  void repeat(int64_t now_ms, KeyGate& gate, InputSink& sink);
  // When the next repeat is due; -1 when nothing repeats.
  int64_t nextRepeatMs() const;
  // A new screen: what the pads hold now gives nothing more there.
  void setScreen(ScreenKind kind);

  int attached() const;

 private:
  struct Pad {
    bool attached = false;
    std::array<bool, kPadControlCount> held{};
    int repeating = -1;         // the control that repeats, the last one pressed
    HeldControl repeat;         // its key in a game
    int64_t nextLetter_ms = 0;  // its next step in the name entry
    // Held since before the screen began: gives nothing until let go.
    std::array<bool, kPadControlCount> quiet{};
  };
  // Which player's keys slot gives on this screen: 1, 2, or 0 for none.
  int playerOf(int slot) const;
  PadKey keyFor(const PadBinding& binding, int player) const;
  PadKey stopFor(const PadBinding& binding, int player) const;
  void press(int slot, int control, int64_t now_ms, KeyGate& gate, InputSink& sink);
  void release(int slot, int control, KeyGate& gate, InputSink& sink);
  void repeatPad(int slot, int64_t now_ms, KeyGate& gate, InputSink& sink);
  void nameStep(NameStep step, KeyGate& gate, InputSink& sink);

  // The name being entered, as far as the pads typed it: each letter's
  // place in the pads' alphabet, and whether the last one can still change.
  std::array<int8_t, kNameLength> letters_{};
  int nameLength_ = 0;
  bool letterOpen_ = false;

  std::array<Pad, kSlots> pads_{};
  ScreenKind screen_ = ScreenKind::kTitle;
};

}  // namespace quorvalent
