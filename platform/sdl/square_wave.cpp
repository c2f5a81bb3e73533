/*
 * Builds a table holding one period of a tone and plays it at a gain that ramps up and down. A
 * request only parks the new table and frequency; render fades the old tone to zero, swaps the
 * tables, and ramps up from phase 0. Silence is frequency 0 and takes the same path.
 */
#include "platform/sdl/square_wave.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace quorvalent {
namespace {

// Fine enough that linear interpolation adds nothing audible even at the
// highest harmonic of the lowest tone.
constexpr int kPeriodSamples = 4096;

}  // namespace

std::vector<float> bandLimitedSquarePeriod(int freq_hz, int sample_rate_hz) {
  std::vector<float> period(kPeriodSamples, 0.0f);
  if (freq_hz <= 0) return period;
  std::vector<double> sine(kPeriodSamples);
  for (int i = 0; i < kPeriodSamples; ++i) {
    sine[i] = std::sin(2 * std::numbers::pi * i / kPeriodSamples);
  }
  std::vector<double> sum(kPeriodSamples, 0.0);
  const double nyquist_hz = sample_rate_hz / 2.0;
  // At 48000 Hz a 5000 Hz tone gets harmonics 1 and 3 (15000 Hz); the fifth, 25000 Hz, lies above
  // the 24000 Hz limit.
  for (int k = 1; k < kPeriodSamples / 2 && double(k) * freq_hz < nyquist_hz; k += 2) {
    for (int i = 0; i < kPeriodSamples; ++i) {
      sum[i] += sine[(static_cast<long>(k) * i) % kPeriodSamples] / k;
    }
  }
  double peak = 0;
  for (double v : sum) peak = std::max(peak, std::abs(v));
  // No harmonic fitted below the limit: the table stays silent, and the division by zero is
  // avoided.
  if (peak == 0) return period;
  for (int i = 0; i < kPeriodSamples; ++i) period[i] = static_cast<float>(sum[i] / peak);
  return period;
}

SquareWave::SquareWave(int sample_rate_hz, float amplitude)
    : sampleRate_hz_(sample_rate_hz),
      amplitude_(amplitude),
      rampStep_(1.0f / std::max(1.0f, sample_rate_hz * kRampMs / 1000.0f)),
      period_(kPeriodSamples, 0.0f),
      pendingPeriod_(kPeriodSamples, 0.0f) {}

// A second request before the switch replaces the first, whose table goes back to the caller.
void SquareWave::request(int freq_hz, std::vector<float>& period) {
  std::swap(pendingPeriod_, period);
  pendingFreq_hz_ = freq_hz;
  switching_ = true;
}

void SquareWave::render(float* out, int frames) {
  const int size = static_cast<int>(period_.size());
  for (int n = 0; n < frames; ++n) {
    if (switching_) {
      // Fade the old tone out, then start the new one from phase 0.
      gain_ -= rampStep_;
      // From silence the gain is already 0, so the switch happens on the first sample.
      if (gain_ <= 0) {
        gain_ = 0;
        std::swap(period_, pendingPeriod_);
        freq_hz_ = pendingFreq_hz_;
        phase_ = 0;
        phaseStep_ = static_cast<double>(freq_hz_) / sampleRate_hz_;
        switching_ = false;
      }
    } else if (freq_hz_ != 0 && gain_ < 1) {
      gain_ = std::min(1.0f, gain_ + rampStep_);
    }
    if (freq_hz_ == 0 || gain_ == 0) {
      out[n] = 0;
      // Capped at one second's worth, so long silence cannot overflow the counter.
      if (silentFrames_ < sampleRate_hz_) ++silentFrames_;
      continue;
    }
    silentFrames_ = 0;
    const double position = phase_ * size;
    const int i = static_cast<int>(position);
    const float frac = static_cast<float>(position - i);
    const float a = period_[i % size];
    const float b = period_[(i + 1) % size];
    out[n] = (a + (b - a) * frac) * gain_ * amplitude_;
    phase_ += phaseStep_;
    if (phase_ >= 1) phase_ -= 1;
  }
}

}  // namespace quorvalent
