#pragma once

#include <SDL.h>

#include <memory>

#include "platform/sdl/square_wave.h"

namespace quorvalent {

// The PC speaker on SDL's audio device: a square wave with soft edges.
class SdlSpeaker {
 public:
  SdlSpeaker() = default;
  SdlSpeaker(const SdlSpeaker&) = delete;
  SdlSpeaker& operator=(const SdlSpeaker&) = delete;
  ~SdlSpeaker();

  // Opens the device the first time; false, that time only, when there is
  // none (then every tone is silent).
  bool open();
  bool isOpen() const { return device_ != 0; }
  // Starts a continuous tone; 0 stops it.
  void setTone(int freq_hz);
  // Lets a tone ramp out, then closes the device.
  void close();

 private:
  static void SDLCALL render(void* userdata, Uint8* stream, int len);

  SDL_AudioDeviceID device_ = 0;
  bool tried_ = false;
  std::unique_ptr<SquareWave> wave_;
  int tone_hz_ = 0;
};

}  // namespace quorvalent
