#include "framework/graphics/Canvas.h"

Canvas::Canvas(int width, int height)
    : mWidth(width),
      mHeight(height),
      mBounds{0, 0, width, height},
      mClip(mBounds),
      mPixels(static_cast<size_t>(width) * height, 0) {}

void Canvas::BlendPixel(int x, int y, const Colour& c, float coverage) {
  if (!mClip.Contains(x, y) || coverage <= 0.0f) return;
  const float a = coverage * (static_cast<float>(c.alpha) / 255.0f);
  uint32_t& p = Row(y)[x];
  if (a >= 1.0f) {
    p = Pack(c.red, c.green, c.blue);
    return;
  }
  p = Pack(Mix(Red(p), c.red, a), Mix(Green(p), c.green, a), Mix(Blue(p), c.blue, a));
}

void Canvas::Fill(const Rect& r, const Colour& c) {
  const Rect area = r.Intersection(mClip);
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) BlendPixel(x, y, c, 1.0f);
}
