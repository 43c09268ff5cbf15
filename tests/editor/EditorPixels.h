#pragma once

#include <algorithm>
#include <cstdlib>
#include <string>

#include "framework/graphics/BitmapCache.h"
#include "framework/graphics/BitmapDrawing.h"
#include "framework/graphics/Canvas.h"
#include "framework/graphics/TextRenderer.h"

namespace pixels {

// dst + (src - dst) * a per channel, a = alpha / 255 * weight: a bitmap pixel over the canvas.
inline int Over(int dst, int src, double a) {
  return static_cast<int>(dst + (src - dst) * a + 0.5);
}

// Just the background, as the editor draws it under every control.
inline Canvas Background() {
  Canvas c(645, 200);
  const Image* img = LoadResourceImage(101, "Background.png");
  if (img)
    DrawBitmapFrame(c, FramedBitmap{img, img->Width(), img->Height(), 1, false}, c.Bounds(), 1,
                    Blend{Blend::kCopy, 1.0f});
  return c;
}

// Largest per-channel difference between the canvas and frame k of the strip over the background.
inline int FrameError(const Canvas& canvas, const Canvas& background, const FramedBitmap& strip,
                      const Rect& dest, int frame, double weight) {
  const int frameHeight = strip.height / strip.frames;
  int worst = 0;
  for (int y = dest.top; y < dest.top + frameHeight; ++y)
    for (int x = dest.left; x < dest.left + strip.width; ++x) {
      const uint8_t* s =
          strip.image->Row((frame - 1) * frameHeight + (y - dest.top)) + (x - dest.left) * 4;
      const double a = s[3] / 255.0 * weight;
      const uint32_t bg = background.Pixel(x, y), got = canvas.Pixel(x, y);
      worst = std::max({worst, std::abs(Canvas::Red(got) - Over(Canvas::Red(bg), s[0], a)),
                        std::abs(Canvas::Green(got) - Over(Canvas::Green(bg), s[1], a)),
                        std::abs(Canvas::Blue(got) - Over(Canvas::Blue(bg), s[2], a))});
    }
  return worst;
}

// The frame that the canvas shows at dest (the best match), or 0 when none matches within 1.
inline int ShownFrame(const Canvas& canvas, const Canvas& background, const FramedBitmap& strip,
                      const Rect& dest, double weight = 1.0) {
  int best = 0, bestError = 2;
  for (int k = 1; k <= strip.frames; ++k) {
    const int e = FrameError(canvas, background, strip, dest, k, weight);
    if (e < bestError) best = k, bestError = e;
  }
  return best;
}

// Pixels of r that differ, leaving out those in `ignore`.
inline int CountDifferent(const Canvas& a, const Canvas& b, const Rect& r,
                          const Rect& ignore = Rect{}) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      n += !ignore.Contains(x, y) && a.Pixel(x, y) != b.Pixel(x, y);
  return n;
}

// Background plus the expected string drawn by the same text routine, compared over the text
// rectangle and the pixels the text may run into on either side.
// Pixels in `ignore` belong to another control and are left out.
inline int TextMismatch(const Canvas& shown, const TextStyle& style, const Rect& textRect,
                        const std::string& expected, const Rect& ignore = Rect{}) {
  Canvas reference = Background();
  TextRenderer::Instance().Draw(reference, style, expected, textRect, Colour{255, 0, 0, 0},
                                textRect.top);
  return CountDifferent(shown, reference, textRect.Grown(20, 0), ignore);
}

}  // namespace pixels
