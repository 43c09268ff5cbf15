#pragma once

#include <cstdint>
#include <vector>

#include "framework/graphics/Colour.h"
#include "framework/graphics/Rect.h"

// The editor's pixels, opaque, each 0x00RRGGBB (the layout of a 24-bit X11 TrueColor image).
// Drawing goes through a clip rectangle that never leaves the canvas.
class Canvas {
public:
  Canvas(int width, int height);

  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  const Rect& Bounds() const { return mBounds; }
  uint32_t* Row(int y) { return mPixels.data() + static_cast<size_t>(y) * mWidth; }
  const uint32_t* Row(int y) const { return mPixels.data() + static_cast<size_t>(y) * mWidth; }
  uint32_t Pixel(int x, int y) const { return Row(y)[x]; }
  const std::vector<uint32_t>& Pixels() const { return mPixels; }

  const Rect& Clip() const { return mClip; }
  void SetClip(const Rect& clip) { mClip = clip.Intersection(mBounds); }
  void ResetClip() { mClip = mBounds; }

  void Fill(const Rect& r, const Colour& c);  // alpha-blended, inside the clip
  // Puts one pixel of colour c with the given coverage (0..1) times the colour's alpha.
  void BlendPixel(int x, int y, const Colour& c, float coverage);

  static uint8_t Red(uint32_t p) { return static_cast<uint8_t>(p >> 16); }
  static uint8_t Green(uint32_t p) { return static_cast<uint8_t>(p >> 8); }
  static uint8_t Blue(uint32_t p) { return static_cast<uint8_t>(p); }
  static uint32_t Pack(int r, int g, int b) {
    return (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) |
           static_cast<uint32_t>(b);
  }
  // dst + (src - dst) * a, rounded to nearest: the one mixing rule of every drawing operation.
  static uint8_t Mix(int dst, int src, float a) {
    const float v = static_cast<float>(dst) + static_cast<float>(src - dst) * a;
    return static_cast<uint8_t>(v + 0.5f);
  }

private:
  int mWidth;
  int mHeight;
  Rect mBounds;
  Rect mClip;
  std::vector<uint32_t> mPixels;
};
