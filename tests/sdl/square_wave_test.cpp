/*
 * Renders tones through a SquareWave into plain sample vectors and measures them as signals: the
 * power at chosen frequencies, the spacing of zero crossings, and the level of each sample. A
 * period is built for a frequency, handed over by request, and render then continues from whatever
 * state the wave is in. Blocks of one second hold a whole number of cycles at every whole
 * frequency, so the power at one of them does not leak into another.
 */
#include "platform/sdl/square_wave.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/sdl/signal_measures.h"

namespace quorvalent {
namespace {

constexpr int kRate_hz = 48000;
constexpr float kAmplitude = 0.25f;

// The wave comes by reference and keeps its state, so a call on a used wave carries on from where
// the last render left it. At 5000 Hz a period is 9.6 samples, so periods need not be a whole
// number of samples.
std::vector<float> play(SquareWave& wave, int freq_hz, int frames) {
  std::vector<float> period = bandLimitedSquarePeriod(freq_hz, wave.sampleRate());
  wave.request(freq_hz, period);
  std::vector<float> out(static_cast<std::size_t>(frames));
  wave.render(out.data(), frames);
  return out;
}

TEST(SquareWave, A5000HzToneHasNoAliasesOfItsHigherHarmonics) {
  SquareWave wave(kRate_hz, kAmplitude);
  const std::vector<float> out = play(wave, 5000, kRate_hz);
  const double fundamental = goertzelPower(out, 5000, kRate_hz);
  // A naive square wave folds its 9th, 11th and 7th harmonics back to these.
  for (int alias_hz : {3000, 7000, 13000, 17000, 1000}) {
    // Harmonic 9 lies at 45000 Hz and folds to 48000 - 45000 = 3000; harmonic 13 at 65000 folds to
    // 17000, and harmonic 19 at 95000 to 96000 - 95000 = 1000.
    EXPECT_LT(goertzelPower(out, alias_hz, kRate_hz), fundamental * 1e-5) << alias_hz << " Hz";
  }
  // The third harmonic is below the Nyquist frequency and kept: still square.
  EXPECT_NEAR(goertzelPower(out, 15000, kRate_hz) / fundamental, 1.0 / 9, 0.01);
  EXPECT_NEAR(estimateFrequency_hz(out, kRate_hz), 5000, 5);
}

TEST(SquareWave, LowTonesAreSquareWithTheirHarmonics) {
  for (int freq_hz : {50, 100, 19}) {
    SquareWave wave(kRate_hz, kAmplitude);
    const std::vector<float> out = play(wave, freq_hz, kRate_hz);
    EXPECT_NEAR(estimateFrequency_hz(out, kRate_hz), freq_hz, 0.5) << freq_hz;
    const double fundamental = goertzelPower(out, freq_hz, kRate_hz);
    // A square wave's third harmonic has a third of the amplitude, hence a ninth of the power;
    // even harmonics would mean that its two halves differ.
    EXPECT_NEAR(goertzelPower(out, 3 * freq_hz, kRate_hz) / fundamental, 1.0 / 9, 0.01) << freq_hz;
    EXPECT_LT(goertzelPower(out, 2 * freq_hz, kRate_hz) / fundamental, 1e-4) << freq_hz;
    float peak = 0;
    for (float s : out) peak = std::max(peak, std::abs(s));
    EXPECT_LE(peak, kAmplitude + 1e-6f) << freq_hz;
    // Both bounds matter: the ripple of a band-limited edge must not exceed the amplitude, and the
    // tone must not come out much quieter than asked, here under 0.2.
    EXPECT_GT(peak, kAmplitude * 0.8f) << freq_hz;
  }
}

TEST(SquareWave, StartStopAndChangeRampInsteadOfJumping) {
  SquareWave wave(kRate_hz, kAmplitude);
  constexpr int kRampFrames = kRate_hz * SquareWave::kRampMs / 1000;
  // The tone's own edges are steep, so a click shows as a level above the
  // ramp's envelope: rising from silence at the start, falling to it at a stop.
  auto envelopeIn = [&](int i) { return kAmplitude * float(i + 1) / kRampFrames + 1e-5f; };
  // Reaches zero at the last ramp frame, where only the 1e-5 of rounding slack is left.
  auto envelopeOut = [&](int i) { return kAmplitude * (1 - float(i + 1) / kRampFrames) + 1e-5f; };

  std::vector<float> out = play(wave, 100, kRate_hz / 10);
  EXPECT_EQ(out[0], 0.0f);
  for (int i = 0; i < kRampFrames; ++i) {
    ASSERT_LE(std::abs(out[std::size_t(i)]), envelopeIn(i)) << "start, sample " << i;
  }

  // Frequency 0 is the request for silence, made with a period like any tone.
  std::vector<float> stop = bandLimitedSquarePeriod(0, kRate_hz);
  wave.request(0, stop);
  std::vector<float> silence(kRate_hz / 100);
  wave.render(silence.data(), static_cast<int>(silence.size()));
  for (int i = 0; i < kRampFrames; ++i) {
    ASSERT_LE(std::abs(silence[std::size_t(i)]), envelopeOut(i)) << "stop, sample " << i;
  }
  // Exactly zero after the ramp, with no slack: a stopped wave leaves no residue.
  for (std::size_t i = kRampFrames; i < silence.size(); ++i) ASSERT_EQ(silence[i], 0.0f) << i;
  EXPECT_TRUE(wave.silent());

  // From one tone to another: down to silence, then up again.
  out = play(wave, 100, kRate_hz / 10);
  std::vector<float> next = bandLimitedSquarePeriod(5000, kRate_hz);
  wave.request(5000, next);
  std::vector<float> changed(kRate_hz / 10);
  wave.render(changed.data(), static_cast<int>(changed.size()));
  for (int i = 0; i < kRampFrames; ++i) {
    ASSERT_LE(std::abs(changed[std::size_t(i)]), envelopeOut(i)) << "change, sample " << i;
  }
  // The new tone's rise starts only at frame kRampFrames, once the old one has gone down, so its
  // envelope counts from there.
  for (int i = 0; i < kRampFrames; ++i) {
    ASSERT_LE(std::abs(changed[std::size_t(kRampFrames + i)]), envelopeIn(i))
        << "change, sample " << kRampFrames + i;
  }
  // Skips the first 960 frames, 20 ms, so that the old tone's crossings are not counted with the
  // new one's.
  EXPECT_NEAR(estimateFrequency_hz({changed.begin() + kRate_hz / 50, changed.end()}, kRate_hz),
              5000, 10);
}

}  // namespace
}  // namespace quorvalent
