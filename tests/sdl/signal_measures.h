#pragma once

#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

namespace quorvalent {

// Power of one frequency in a block of samples (the Goertzel filter).
inline double goertzelPower(const std::vector<float>& samples, double freq_hz, int rate_hz) {
  const double coefficient = 2 * std::cos(2 * std::numbers::pi * freq_hz / rate_hz);
  double s1 = 0;
  double s2 = 0;
  for (float x : samples) {
    const double s0 = x + coefficient * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return (s1 * s1 + s2 * s2 - coefficient * s1 * s2) / (double(samples.size()) * samples.size());
}

// The frequency from the rising zero crossings between the first and the last.
inline double estimateFrequency_hz(const std::vector<float>& samples, int rate_hz) {
  std::ptrdiff_t first = -1;
  std::ptrdiff_t last = -1;
  int rises = 0;
  for (std::size_t i = 1; i < samples.size(); ++i) {
    if (samples[i - 1] < 0 && samples[i] >= 0) {
      if (first < 0) {
        first = static_cast<std::ptrdiff_t>(i);
      } else {
        ++rises;
      }
      last = static_cast<std::ptrdiff_t>(i);
    }
  }
  if (rises == 0) return 0;
  return rises * double(rate_hz) / double(last - first);
}

}  // namespace quorvalent
