#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

// Deterministic stereo test material: noise under a slow envelope that swings from quiet to well
// above 0 dBFS, with different left and right content, so compressors attack and recover.
struct StereoSignal {
  std::vector<double> left, right;
};

inline StereoSignal MakeSignal(int64_t n, uint32_t seed = 12345) {
  StereoSignal s{std::vector<double>(static_cast<size_t>(n)),
                 std::vector<double>(static_cast<size_t>(n))};
  uint32_t state = seed;
  const auto noise = [&state] {
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
  };
  for (int64_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i);
    const double envelope = 0.05 + 1.5 * std::pow(std::sin(t * 0.0031), 2.0);
    const double tone = std::sin(t * 0.0573);
    s.left[static_cast<size_t>(i)] = envelope * (0.6 * tone + 0.4 * noise());
    s.right[static_cast<size_t>(i)] = 0.8 * envelope * (0.3 * std::sin(t * 0.0211) + 0.7 * noise());
  }
  return s;
}
