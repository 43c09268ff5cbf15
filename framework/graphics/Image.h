#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A decoded bitmap: 8-bit red, green, blue, alpha per pixel (straight alpha), rows top to bottom.
class Image {
public:
  Image(int width, int height)
      : mWidth(width), mHeight(height), mPixels(static_cast<size_t>(width) * height * 4) {}
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  uint8_t* Row(int y) { return mPixels.data() + static_cast<size_t>(y) * mWidth * 4; }
  const uint8_t* Row(int y) const { return mPixels.data() + static_cast<size_t>(y) * mWidth * 4; }

private:
  int mWidth;
  int mHeight;
  std::vector<uint8_t> mPixels;
};
