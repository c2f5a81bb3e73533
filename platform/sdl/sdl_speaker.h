#pragma once

#include <SDL.h>

#include <chrono>
#include <memory>

#include "platform/sdl/square_wave.h"

namespace quorvalent {

// The PC speaker on SDL's audio device: a square wave with soft edges. A
// silent device still runs its thread, so it is closed once it has been quiet
// for a while and opened again by the next tone.
class SdlSpeaker {
 public:
  using Clock = std::chrono::steady_clock;
  // Long enough that the beeps of a rally do not reopen the device each time.
  static constexpr std::chrono::milliseconds kQuietBeforeClose{1500};

  SdlSpeaker() = default;
  SdlSpeaker(const SdlSpeaker&) = delete;
  SdlSpeaker& operator=(const SdlSpeaker&) = delete;
  ~SdlSpeaker();

  // Opens the device the first time; false, that time only, when there is
  // none (then every tone is silent).
  bool open();
  // A device is there to play on, open or closed while quiet.
  bool available() const { return available_; }
  bool deviceOpen() const { return device_ != 0; }
  // Starts a continuous tone; 0 stops it. False when the device was closed
  // and does not open again: from then on every tone is silent.
  bool setTone(int freq_hz);
  // Milliseconds until closeIfQuiet() has something to do; -1: nothing.
  int msUntilQuietClose() const;
  // Closes the device once it has been quiet for kQuietBeforeClose.
  void closeIfQuiet();
  // Lets a tone ramp out, then closes the device for good.
  void close();

 private:
  static void SDLCALL render(void* userdata, Uint8* stream, int len);
  bool openDevice();

  SDL_AudioDeviceID device_ = 0;
  bool tried_ = false;
  bool available_ = false;
  std::unique_ptr<SquareWave> wave_;
  int tone_hz_ = 0;
  bool closePending_ = false;
  Clock::time_point quietSince_{};
};

}  // namespace quorvalent
