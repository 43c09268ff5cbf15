#pragma once

#include <cstdint>

// How a bitmap is put onto the surface.
struct Blend {
  static constexpr int32_t kAlpha = 0;  // the image's own alpha, scaled by the weight
  static constexpr int32_t kCopy = 1;   // plain copy (mixed by the weight when it is below 1)

  int32_t method = kAlpha;
  float weight = 1.0f;
};
