#include "platform/sdl/sdl_speaker.h"

#if defined(SDL_AUDIO_DRIVER_ALSA)
#include <dlfcn.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string_view>
#include <thread>
#include <vector>

namespace quorvalent {
namespace {

constexpr int kAudioRate_hz = 48000;
constexpr float kToneAmplitude = 0.25f;

#if defined(SDL_AUDIO_DRIVER_ALSA)
extern "C" void ignoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}
#endif

// On a machine without a sound card ALSA prints a screenful of errors while
// SDL probes it; the game says once that it plays silently instead. SDL loads
// the same library later and finds the quiet handler in place.
void quietenAlsa() {
#if defined(SDL_AUDIO_DRIVER_ALSA)
  const char* driver = SDL_GetHint(SDL_HINT_AUDIODRIVER);
  if (driver != nullptr && std::string_view(driver).find("alsa") == std::string_view::npos) return;
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (alsa == nullptr) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) {
    set(ignoreAlsaMessage);
  }
  // Kept loaded: the handler lives in the library.
#endif
}

}  // namespace

SdlSpeaker::~SdlSpeaker() {
  close();
}

void SDLCALL SdlSpeaker::render(void* userdata, Uint8* stream, int len) {
  auto* self = static_cast<SdlSpeaker*>(userdata);
  self->lastRender_ = std::chrono::steady_clock::now();
  self->wave_->render(reinterpret_cast<float*>(stream), len / static_cast<int>(sizeof(float)));
  if (self->watchingForQuiet_ && !self->quietPosted_ && self->wakeEvent_ != 0 &&
      self->wave_->silent() &&
      self->wave_->silentFrames() >= kSilentBuffersBeforeClose * self->bufferFrames_) {
    self->quietPosted_ = true;
    SDL_Event event{};
    event.type = self->wakeEvent_;
    SDL_PushEvent(&event);
  }
}

bool SdlSpeaker::open(Uint32 wake_event) {
  if (tried_) return true;
  tried_ = true;
  wakeEvent_ = wake_event;
  quietenAlsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  if (!openDevice()) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  available_ = true;
  // Quiet from the start, like after a tone.
  setClosePending(true);
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlSpeaker::setClosePending(bool pending) {
  closePending_ = pending;
  if (device_ == 0) return;
  SDL_LockAudioDevice(device_);
  watchingForQuiet_ = pending;
  quietPosted_ = false;
  SDL_UnlockAudioDevice(device_);
}

// Opens the device paused, with a wave that starts from silence.
bool SdlSpeaker::openDevice() {
  SDL_AudioSpec want{};
  want.freq = kAudioRate_hz;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = kBufferFrames;
  want.callback = render;
  want.userdata = this;
  SDL_AudioSpec have{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) return false;
  bufferFrames_ = have.samples;
  lastRender_ = std::chrono::steady_clock::now();
  watchingForQuiet_ = false;
  if (!wave_ || wave_->sampleRate() != have.freq) {
    wave_ = std::make_unique<SquareWave>(have.freq, kToneAmplitude);
  }
  return true;
}

void SdlSpeaker::waitForSilence() {
  for (int i = 0; i < 50; ++i) {
    SDL_LockAudioDevice(device_);
    const bool silent = wave_->silent();
    SDL_UnlockAudioDevice(device_);
    if (silent) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void SdlSpeaker::abandon() {
  if (device_ == 0) {
    close();
    return;
  }
  setTone(0);
  waitForSilence();
  // Held to the end: the audio thread renders no more, into a wave that may
  // be gone by then.
  SDL_LockAudioDevice(device_);
  device_ = 0;
  closePending_ = false;
  available_ = false;
}

void SdlSpeaker::close() {
  if (device_ != 0) {
    if (tone_hz_ != 0) {
      // Let the tone ramp out and reach the device, so that leaving never clicks.
      setTone(0);
      waitForSilence();
      std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    SDL_CloseAudioDevice(device_);
    device_ = 0;
  }
  closePending_ = false;
  if (available_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  available_ = false;
  wave_.reset();
}

int SdlSpeaker::silenceStillDue() const {
  SDL_LockAudioDevice(device_);
  const bool silent = wave_->silent();
  const int frames = wave_->silentFrames();
  SDL_UnlockAudioDevice(device_);
  const int due = kSilentBuffersBeforeClose * bufferFrames_;
  // Not yet silent: at least the ramp-down and the silence after it are due.
  if (!silent) return due + wave_->sampleRate() * SquareWave::kRampMs / 1000;
  return std::max(0, due - frames);
}

int SdlSpeaker::msUntilQuietClose() const {
  if (!closePending_) return -1;
  const int frames = silenceStillDue();
  if (frames == 0) return 0;
  // Due with the buffer that renders its last sample, counted from the last
  // one rendered, and a millisecond for the audio thread's own lateness: a
  // wait for the samples alone would wake again and again before it.
  const int buffers = (frames + bufferFrames_ - 1) / bufferFrames_;
  SDL_LockAudioDevice(device_);
  const auto last = lastRender_;
  SDL_UnlockAudioDevice(device_);
  const auto due = last + std::chrono::microseconds(int64_t{buffers} * bufferFrames_ * 1'000'000 /
                                                    wave_->sampleRate());
  auto left = std::chrono::ceil<std::chrono::milliseconds>(due - std::chrono::steady_clock::now()) +
              std::chrono::milliseconds(1);
  // With the audio thread's event to end the wait, only a limit, for a thread
  // that renders in bursts far apart (a sound server's) or stalls: never a
  // wait that wakes again and again before the event.
  if (wakeEvent_ != 0) left = std::max(left, std::chrono::milliseconds(250));
  return static_cast<int>(std::clamp<int64_t>(left.count(), 1, 60'000));
}

void SdlSpeaker::closeIfQuiet() {
  if (!closePending_ || silenceStillDue() > 0) return;
  // Only silence is left in the device's buffers, so closing cannot click.
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  closePending_ = false;
}

bool SdlSpeaker::setTone(int freq_hz) {
  if (freq_hz == tone_hz_) return true;
  tone_hz_ = freq_hz;
  if (!available_) return true;
  setClosePending(freq_hz == 0 && device_ != 0);
  if (device_ == 0 && freq_hz == 0) return true;
  // Built out here, so the audio thread is held only for a swap.
  std::vector<float> period = bandLimitedSquarePeriod(freq_hz, wave_->sampleRate());
  if (device_ != 0) {
    SDL_LockAudioDevice(device_);
    wave_->request(freq_hz, period);
    SDL_UnlockAudioDevice(device_);
    return true;
  }
  // Closed while quiet: the wave is silent and has no thread yet, so the
  // first buffer after opening already carries the tone, ramping up from 0.
  wave_->request(freq_hz, period);
  const int rate_hz = wave_->sampleRate();
  if (!openDevice()) {
    available_ = false;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  if (wave_->sampleRate() != rate_hz) {
    period = bandLimitedSquarePeriod(freq_hz, wave_->sampleRate());
    SDL_LockAudioDevice(device_);
    wave_->request(freq_hz, period);
    SDL_UnlockAudioDevice(device_);
  }
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

}  // namespace quorvalent
