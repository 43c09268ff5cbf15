#pragma once

#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

// The standard test signal: 4 s of two tones (220 Hz left, 330 Hz right) at 48 kHz whose level
// swells and falls between -26 and -1 dBFS twice a second. make-test-signal writes it; the
// presets' tests and pictures use it.
namespace testsignal {

inline constexpr int kRate = 48000;
inline constexpr int kFrames = 4 * kRate;

// Interleaved left/right, as the WAV file holds it.
inline std::vector<float> Frames() {
  std::vector<float> frames(2 * static_cast<std::size_t>(kFrames));
  for (int i = 0; i < kFrames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double envelope = 0.05 + 0.84 * std::pow(std::sin(std::numbers::pi * 2.0 * t), 2);
    frames[2 * static_cast<std::size_t>(i)] =
        static_cast<float>(envelope * std::sin(2 * std::numbers::pi * 220.0 * t));
    frames[2 * static_cast<std::size_t>(i) + 1] =
        static_cast<float>(envelope * std::sin(2 * std::numbers::pi * 330.0 * t));
  }
  return frames;
}

}  // namespace testsignal
