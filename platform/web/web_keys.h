#pragma once

#include <cstdint>
#include <string_view>

#include "platform/base/key_gate.h"

namespace quorvalent::web {

// A KeyboardEvent.code (the physical key, "KeyA", "Numpad4", ...) as the USB
// HID usage translateKeyDown takes; 0 for codes without one.
int hidUsageForCode(std::string_view code);

// A keydown as the page saw it. `key` is the event's key value: the
// layout's character ("ф", "A") or a name ("ArrowLeft", "Dead").
struct KeyDown {
  std::string_view code;
  std::string_view key;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool altGraph = false;  // the layout's AltGr level is in force
  bool repeat = false;
};

struct KeyOutcome {
  KeyPress press;               // for the gate: never kText, the page's key value is the text
  bool preventDefault = false;  // the game reads it, so the browser must not act on it
};

// What a keydown gives, through the same table as the desktop. Characters
// come from `key`, so names typed in any layout arrive as code page 866.
KeyOutcome decideKeyDown(const KeyDown& event);

}  // namespace quorvalent::web
