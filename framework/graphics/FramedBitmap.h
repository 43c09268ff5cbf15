#pragma once

#include <cstdint>

#include "framework/graphics/Image.h"

// A handle on a decoded strip of equally sized frames; the image itself is shared per process.
struct FramedBitmap {
  const Image* image = nullptr;
  int32_t width = 0;   // of the whole strip
  int32_t height = 0;  // of the whole strip
  int32_t frames = 1;
  bool framesHorizontal = false;
  // The same strip drawn at twice the size, for high-density screens; null when there is none.
  const Image* image2x = nullptr;

  int32_t FrameWidth() const { return framesHorizontal && frames > 0 ? width / frames : width; }
  int32_t FrameHeight() const { return !framesHorizontal && frames > 0 ? height / frames : height; }
};
