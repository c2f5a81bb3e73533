#pragma once

#include <SDL.h>

#include <chrono>
#include <memory>

#include "platform/sdl/square_wave.h"

namespace quorvalent {

// The PC speaker on SDL's audio device: a square wave with soft edges. A
// silent device still runs its thread, so it is closed as soon as the last
// sounding samples have been played, and opened again by the next tone.
class SdlSpeaker {
 public:
  // Frames of the audio buffer asked for (48 kHz: 10.7 ms). The audio thread
  // wakes once a buffer while the device is open, and a tone stops at the
  // first buffer rendered after toneOff: 256 frames woke it twice as often
  // for a stop at most 5.3 ms sooner; 1024 would make the 25 ms beep at
  // speed 4 up to 43 ms long.
  static constexpr int kBufferFrames = 512;
  // Buffers of silence rendered after a tone's ramp before the device closes:
  // by then what sounded has left SDL's buffers and the device's, so closing
  // cuts off nothing and cannot click.
  static constexpr int kSilentBuffersBeforeClose = 3;

  SdlSpeaker() = default;
  SdlSpeaker(const SdlSpeaker&) = delete;
  SdlSpeaker& operator=(const SdlSpeaker&) = delete;
  ~SdlSpeaker();

  // Opens the device the first time; false, that time only, when there is
  // none (then every tone is silent). With wake_event (an SDL event type),
  // the audio thread pushes one such event once the silence before the
  // quiet close has been rendered, so that the wait it ends closes the device
  // at once instead of guessing when the thread renders.
  bool open(Uint32 wake_event = 0);
  // A device is there to play on, open or closed while quiet.
  bool available() const { return available_; }
  bool deviceOpen() const { return device_ != 0; }
  // Starts a continuous tone; 0 stops it. False when the device was closed
  // and does not open again: from then on every tone is silent.
  bool setTone(int freq_hz);
  // Milliseconds until closeIfQuiet() has something to do; -1: nothing.
  // With a wake event, a late limit only: the event comes first.
  int msUntilQuietClose() const;
  // Closes the device once kSilentBuffersBeforeClose of silence are rendered.
  void closeIfQuiet();
  // Lets a tone ramp out, then closes the device for good.
  void close();
  // The process is about to end at once: lets a tone ramp out, then leaves
  // the device to the process's end, without waiting for SDL to drain and
  // close it. Nothing of SDL's audio may be called afterwards (SDL_Quit
  // neither).
  void abandon();

 private:
  static void SDLCALL render(void* userdata, Uint8* stream, int len);
  // Samples of silence still to be rendered before the device may close.
  int silenceStillDue() const;
  bool openDevice();
  // closePending_ with the audio thread told, under the device's lock.
  void setClosePending(bool pending);
  // After setTone(0): until the ramp-down has been rendered, within bounds.
  void waitForSilence();

  SDL_AudioDeviceID device_ = 0;
  bool tried_ = false;
  bool available_ = false;
  std::unique_ptr<SquareWave> wave_;
  int tone_hz_ = 0;
  bool closePending_ = false;
  int bufferFrames_ = 0;  // the device's, as it opened
  // When the audio thread last rendered a buffer (or the device opened): it
  // renders whole buffers, so the silence due comes with the next ones.
  std::chrono::steady_clock::time_point lastRender_;
  Uint32 wakeEvent_ = 0;
  // The audio thread's copy of closePending_, and whether it has pushed the
  // wake event for it (both under the device's lock).
  bool watchingForQuiet_ = false;
  bool quietPosted_ = false;
};

}  // namespace quorvalent
