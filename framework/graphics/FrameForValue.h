#pragma once

#include <cmath>

// The frame (1-based) of an N-frame strip that shows normalised value v:
// clamp(1 + trunc(0.5 + v * (N - 1)), 1, N). Worked in doubles so that no value can overflow an
// int.
inline int FrameForValue(double v, int frames) {
  if (frames <= 1 || std::isnan(v)) return 1;
  const double frame = 1.0 + std::trunc(0.5 + v * static_cast<double>(frames - 1));
  if (frame < 1.0) return 1;
  if (frame > static_cast<double>(frames)) return frames;
  return static_cast<int>(frame);
}
