#pragma once

#include <cstdint>

// Each component 0 to 255.
struct Colour {
  int32_t alpha = 255;
  int32_t red = 0;
  int32_t green = 0;
  int32_t blue = 0;
  bool operator==(const Colour&) const = default;
};
