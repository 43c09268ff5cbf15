#include "framework/graphics/BitmapDrawing.h"

#include <algorithm>

bool DrawBitmapFrame(Canvas& canvas, const FramedBitmap& bitmap, const Rect& dest, int frame,
                     const Blend& blend) {
  const Image* image = bitmap.image;
  if (!image || bitmap.frames < 1) return false;
  frame = std::clamp(frame, 1, bitmap.frames);
  int srcX = 0, srcY = 0;
  const int offset = static_cast<int>(
      0.5 + static_cast<double>(bitmap.framesHorizontal ? bitmap.width : bitmap.height) *
                static_cast<double>(frame - 1) / static_cast<double>(bitmap.frames));
  (bitmap.framesHorizontal ? srcX : srcY) = offset;

  const Rect area = dest.Intersection(canvas.Clip());
  const float weight = std::clamp(blend.weight, 0.0f, 1.0f);
  for (int y = area.top; y < area.bottom; ++y) {
    const int sy = srcY + (y - dest.top);
    if (sy < 0 || sy >= image->Height()) continue;
    const uint8_t* src = image->Row(sy);
    uint32_t* dst = canvas.Row(y);
    for (int x = area.left; x < area.right; ++x) {
      const int sx = srcX + (x - dest.left);
      if (sx < 0 || sx >= image->Width()) continue;
      const uint8_t* s = src + sx * 4;
      uint32_t& d = dst[x];
      float a = weight;
      if (blend.method != Blend::kCopy) a = (static_cast<float>(s[3]) / 255.0f) * weight;
      if (a <= 0.0f) continue;
      if (a >= 1.0f) {
        d = Canvas::Pack(s[0], s[1], s[2]);
        continue;
      }
      d = Canvas::Pack(Canvas::Mix(Canvas::Red(d), s[0], a), Canvas::Mix(Canvas::Green(d), s[1], a),
                       Canvas::Mix(Canvas::Blue(d), s[2], a));
    }
  }
  return true;
}
