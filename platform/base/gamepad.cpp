#include "platform/base/gamepad.h"

#include <string_view>

namespace quorvalent {
namespace {

constexpr PadKey key(uint8_t ascii) {
  return {characterKey(ascii), false};
}
constexpr PadKey kNone{};
constexpr PadKey kGoOn = key(' ');

// Directions move the racket as its keys do; A hits, B stops; X and Y do
// the same for a hand that rests there. In the menu A, B and X choose the
// modes in the menu's order and Back leaves; Start ends a game as Escape.
// In the name entry up and down pick a letter, right (or X) keeps it, left
// (or B) takes it back and A (or Start) ends the name: A alone, an empty one.
using enum NameStep;
constexpr std::array<PadBinding, kPadControlCount> kBindings = {{
    {PadControl::kLeft, "left", kNone, kErase, kNone, key('4'), key('s'), key('5'), key('q'), true},
    {PadControl::kRight, "right", kNone, kNextPlace, kNone, key('6'), key('f'), key('5'), key('q'),
     true},
    {PadControl::kUp, "up", kNone, kNextLetter, kNone, key('8'), key('e'), kNone, kNone, true},
    {PadControl::kDown, "down", kNone, kPreviousLetter, kNone, key('2'), key('d'), kNone, kNone,
     true},
    {PadControl::kA, "A", kGoOn, kEnd, key('1'), key(kEnterKey), key(kTabKey), kNone, kNone, false},
    {PadControl::kB, "B", kGoOn, kErase, key('2'), key('5'), key('q'), kNone, kNone, false},
    {PadControl::kX, "X", kGoOn, kNextPlace, key('3'), key(kEnterKey), key(kTabKey), kNone, kNone,
     false},
    {PadControl::kY, "Y", kGoOn, NameStep::kNoStep, kNone, key('5'), key('q'), kNone, kNone, false},
    {PadControl::kBack, "Back", kGoOn, NameStep::kNoStep, key(kCtrlQKey), kNone, kNone, kNone,
     kNone, false},
    {PadControl::kStart, "Start", kGoOn, kEnd, kNone, key(kEscapeKey), key(kEscapeKey), kNone,
     kNone, false},
}};

// The letters a pad picks from, in order.
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr int kFirstLetter = 0;
constexpr int kLetterBeforeA = 25;  // Z: down from nothing starts at the end of the letters

const char* stepName(NameStep step) {
  switch (step) {
    case kNextLetter:
      return "next letter";
    case kPreviousLetter:
      return "previous letter";
    case kNextPlace:
      return "next place";
    case kErase:
      return "Backspace";
    case kEnd:
      return "Enter";
    case NameStep::kNoStep:
      break;
  }
  return "";
}

bool stepRepeats(NameStep step) {
  return step == kNextLetter || step == kPreviousLetter;
}

std::string keyName(PadKey pad_key) {
  if (pad_key.none) return "";
  switch (pad_key.key.ascii) {
    case ' ':
      return "Space";
    case kEnterKey:
      return "Enter";
    case kTabKey:
      return "Tab";
    case kEscapeKey:
      return "Escape";
    case kCtrlQKey:
      return "Ctrl+Q";
    default:
      return std::string(1, static_cast<char>(pad_key.key.ascii));
  }
}

bool isGame(ScreenKind kind) {
  return kind == ScreenKind::kWallGame || kind == ScreenKind::kTwoPlayerGame ||
         kind == ScreenKind::kTrainingGame;
}

// The direction a stick gives, with the dead zone and its hysteresis.
bool stickHolds(float value, float sign, bool was_held) {
  // With sign -1, a stickX of -0.4 gives 0.4: enough to keep left held, not enough to press it
  // afresh.
  const float along = value * sign;
  return was_held ? along > kStickReleased : along > kStickPressed;
}

}  // namespace

std::span<const PadBinding, kPadControlCount> padBindings() {
  return kBindings;
}

std::string padBindingsText() {
  std::string text;
  for (const PadBinding& binding : kBindings) {
    text += binding.name;
    text += '\t';
    text += keyName(binding.title);
    text += '\t';
    text += stepName(binding.names);
    for (const PadKey& pad_key : {binding.menu, binding.player1, binding.player2}) {
      text += '\t';
      text += keyName(pad_key);
    }
    text += '\n';
  }
  return text;
}

int Gamepads::attach() {
  for (int slot = 0; slot < kSlots; ++slot) {
    if (pads_[slot].attached) continue;
    // The lowest free slot goes first, so a pad plugged in after player 1's was pulled out becomes
    // player 1, even with player 2's still there.
    pads_[slot] = Pad{};
    pads_[slot].attached = true;
    return slot;
  }
  return -1;
}

void Gamepads::detach(int slot, KeyGate& gate, InputSink& sink) {
  if (slot < 0 || slot >= kSlots || !pads_[slot].attached) return;
  for (int control = 0; control < kPadControlCount; ++control) {
    // Has to come before the slot is cleared: playerOf() counts the attached pads, and a lone pad
    // in slot 1 of a wall game, no longer counted, would give player 2's stop key instead of
    // player 1's.
    if (pads_[slot].held[control]) release(slot, control, gate, sink);
  }
  pads_[slot] = Pad{};
}

int Gamepads::attached() const {
  int count = 0;
  for (const Pad& pad : pads_) count += pad.attached ? 1 : 0;
  return count;
}

int Gamepads::playerOf(int slot) const {
  switch (screen_) {
    case ScreenKind::kTitle:
    case ScreenKind::kMenu:
      return 1;
    case ScreenKind::kNameEntry:
      return 1;  // any pad: the names are typed one after the other
    case ScreenKind::kWallGame:
    case ScreenKind::kTrainingGame:
      // A pad on its own plays the one racket there is, whichever slot it has.
      if (attached() == 1) return 1;
      break;
    case ScreenKind::kTwoPlayerGame:
      break;
  }
  return slot < 2 ? slot + 1 : 0;
}

PadKey Gamepads::keyFor(const PadBinding& binding, int player) const {
  if (player == 0) return kNone;
  if (screen_ == ScreenKind::kTitle) return binding.title;
  if (screen_ == ScreenKind::kMenu) return binding.menu;
  if (!isGame(screen_)) return kNone;
  return player == 1 ? binding.player1 : binding.player2;
}

PadKey Gamepads::stopFor(const PadBinding& binding, int player) const {
  if (player == 0 || !isGame(screen_)) return kNone;
  return player == 1 ? binding.stop1 : binding.stop2;
}

void Gamepads::update(int slot, const PadState& state, int64_t now_ms, KeyGate& gate,
                      InputSink& sink) {
  if (slot < 0 || slot >= kSlots || !pads_[slot].attached) return;
  Pad& pad = pads_[slot];
  std::array<bool, kPadControlCount> now = state.pressed;
  const auto stick = [&](PadControl control, float value, float sign) {
    const auto i = static_cast<std::size_t>(control);
    // held covers D-pad and stick together, so a D-pad let go while the stick stands at 0.4 the
    // same way leaves the direction held.
    now[i] = now[i] || stickHolds(value, sign, pad.held[i]);
  };
  stick(PadControl::kLeft, state.stickX, -1);
  stick(PadControl::kRight, state.stickX, 1);
  stick(PadControl::kUp, state.stickY, -1);
  stick(PadControl::kDown, state.stickY, 1);
  // Let go first, so that a stick swung from left to right stops, then moves.
  for (int control = 0; control < kPadControlCount; ++control) {
    if (pad.held[control] && !now[control]) release(slot, control, gate, sink);
  }
  for (int control = 0; control < kPadControlCount; ++control) {
    if (!pad.held[control] && now[control]) press(slot, control, now_ms, gate, sink);
  }
  repeatPad(slot, now_ms, gate, sink);
}

void Gamepads::press(int slot, int control, int64_t now_ms, KeyGate& gate, InputSink& sink) {
  Pad& pad = pads_[slot];
  pad.held[control] = true;
  pad.quiet[control] = false;
  const PadBinding& binding = kBindings[control];
  if (screen_ == ScreenKind::kNameEntry) {
    nameStep(binding.names, gate, sink);
    if (stepRepeats(binding.names)) {
      pad.repeating = control;
      pad.nextLetter_ms = now_ms + kRepeatDelay_ms;
    }
    return;
  }
  const PadKey pad_key = keyFor(binding, playerOf(slot));
  if (pad_key.none) return;
  // As on a keyboard, only the last key pressed repeats.
  if (binding.repeats) {
    pad.repeating = control;
    pad.repeat.press(pad_key.key, now_ms, gate, sink);
  } else {
    gate.press(pad_key.key, false, sink);
  }
}

void Gamepads::nameStep(NameStep step, KeyGate& gate, InputSink& sink) {
  const auto type = [&](uint8_t byte) { gate.press(characterKey(byte), false, sink); };
  const auto letter = [&](int index) { type(static_cast<uint8_t>(kAlphabet[index])); };
  const int letters = static_cast<int>(kAlphabet.size());
  switch (step) {
    case kNextLetter:
    case kPreviousLetter: {
      const int by = step == kNextLetter ? 1 : letters - 1;
      if (letterOpen_) {
        int8_t& last = letters_[nameLength_ - 1];
        last = static_cast<int8_t>((last + by) % letters);
        type(kBackspaceKey);
        letter(last);
      } else if (nameLength_ < kNameLength) {
        const int first = step == kNextLetter ? kFirstLetter : kLetterBeforeA;
        letters_[nameLength_++] = static_cast<int8_t>(first);
        letterOpen_ = true;
        letter(first);
      }
      break;
    }
    case kNextPlace:
      letterOpen_ = false;
      break;
    case kErase:
      if (nameLength_ > 0) --nameLength_;
      letterOpen_ = nameLength_ > 0;
      type(kBackspaceKey);
      break;
    case kEnd:
      nameLength_ = 0;
      letterOpen_ = false;
      type(kEnterKey);
      break;
    case NameStep::kNoStep:
      break;
  }
}

void Gamepads::release(int slot, int control, KeyGate& gate, InputSink& sink) {
  Pad& pad = pads_[slot];
  pad.held[control] = false;
  if (pad.repeating == control) {
    pad.repeating = -1;
    pad.repeat.letGo();
  }
  if (pad.quiet[control]) {
    pad.quiet[control] = false;
    return;
  }
  const PadKey stop = stopFor(kBindings[control], playerOf(slot));
  if (!stop.none) gate.press(stop.key, false, sink);
}

void Gamepads::repeat(int64_t now_ms, KeyGate& gate, InputSink& sink) {
  for (int slot = 0; slot < kSlots; ++slot) repeatPad(slot, now_ms, gate, sink);
}

void Gamepads::repeatPad(int slot, int64_t now_ms, KeyGate& gate, InputSink& sink) {
  Pad& pad = pads_[slot];
  if (!pad.attached || pad.repeating < 0) return;
  if (screen_ != ScreenKind::kNameEntry) {
    pad.repeat.repeat(now_ms, gate, sink);
    return;
  }
  // A letter goes into the name at once, not into a frame: a slower pace to stop on.
  if (now_ms < pad.nextLetter_ms) return;
  if (!gate.paused()) nameStep(kBindings[pad.repeating].names, gate, sink);
  pad.nextLetter_ms += kLetterRepeatEvery_ms;
  if (pad.nextLetter_ms <= now_ms) pad.nextLetter_ms = now_ms + kLetterRepeatEvery_ms;
}

int64_t Gamepads::nextRepeatMs() const {
  int64_t next = -1;
  for (const Pad& pad : pads_) {
    if (!pad.attached || pad.repeating < 0) continue;
    const int64_t due =
        screen_ == ScreenKind::kNameEntry ? pad.nextLetter_ms : pad.repeat.nextRepeatMs();
    if (due >= 0 && (next < 0 || due < next)) next = due;
  }
  return next;
}

void Gamepads::setScreen(ScreenKind kind) {
  screen_ = kind;
  nameLength_ = 0;
  letterOpen_ = false;
  for (Pad& pad : pads_) {
    pad.repeating = -1;
    pad.repeat.letGo();
    pad.quiet = pad.held;
  }
}

}  // namespace quorvalent
