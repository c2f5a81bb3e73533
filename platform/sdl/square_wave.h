#pragma once

#include <vector>

namespace quorvalent {

// One period of a square wave built from its odd harmonics below the Nyquist
// frequency, so that even a 5000 Hz tone does not alias; peak 1.
std::vector<float> bandLimitedSquarePeriod(int freq_hz, int sample_rate_hz);

// The speaker: plays a band-limited square wave from its period table and
// ramps it in and out over 2 ms, so that starting, stopping and changing
// the tone never click. request() and render() must not run at the same time
// (the audio device's lock keeps them apart); render() never allocates.
class SquareWave {
 public:
  static constexpr int kRampMs = 2;

  SquareWave(int sample_rate_hz, float amplitude);

  int sampleRate() const { return sampleRate_hz_; }

  // The next tone, 0 for silence, with its period from
  // bandLimitedSquarePeriod. The caller gets back a table no longer needed,
  // to free outside the lock.
  void request(int freq_hz, std::vector<float>& period);

  void render(float* out, int frames);

  // Nothing sounds and nothing is about to.
  bool silent() const { return freq_hz_ == 0 && !switching_; }
  // Samples rendered in silence since the last that sounded (capped).
  int silentFrames() const { return silentFrames_; }

 private:
  int sampleRate_hz_;
  float amplitude_;
  float rampStep_;
  std::vector<float> period_;
  std::vector<float> pendingPeriod_;
  int freq_hz_ = 0;
  int pendingFreq_hz_ = 0;
  bool switching_ = false;
  float gain_ = 0;
  double phase_ = 0;  // in periods, 0 <= phase_ < 1
  double phaseStep_ = 0;
  int silentFrames_ = 0;
};

}  // namespace quorvalent
