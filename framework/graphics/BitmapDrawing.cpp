#include "framework/graphics/BitmapDrawing.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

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

Rect ScaledRect(const Rect& r, double scale) {
  const auto at = [scale](int v) { return static_cast<int>(std::lround(v * scale)); };
  return Rect{at(r.left), at(r.top), at(r.right), at(r.bottom)};
}

Rect CoveringRect(const Rect& r, double scale) {
  return Rect{
      static_cast<int>(std::floor(r.left * scale)), static_cast<int>(std::floor(r.top * scale)),
      static_cast<int>(std::ceil(r.right * scale)), static_cast<int>(std::ceil(r.bottom * scale))};
}

namespace {

// Premultiplied sum of source pixels.
struct Sum {
  float r = 0, g = 0, b = 0, a = 0, w = 0;
  void Add(const uint8_t* p, float weight) {
    const float a_ = p[3] * weight;
    r += p[0] * a_;
    g += p[1] * a_;
    b += p[2] * a_;
    a += a_;
    w += weight;
  }
};

// Source columns or rows [lo, hi) of the footprint, with the weight of each.
template <class F>
void Footprint(double lo, double hi, int first, int last, F&& take) {
  if (hi - lo >= 1.0) {  // shrinking: average everything the footprint covers
    for (int i = static_cast<int>(std::floor(lo)); i < static_cast<int>(std::ceil(hi)); ++i) {
      const double cover = std::min(hi, i + 1.0) - std::max(lo, static_cast<double>(i));
      if (cover > 0) take(std::clamp(i, first, last), static_cast<float>(cover));
    }
    return;
  }
  // Growing: the two nearest pixel centres, weighted by distance.
  const double c = (lo + hi) / 2 - 0.5;
  const int i = static_cast<int>(std::floor(c));
  const auto f = static_cast<float>(c - i);
  take(std::clamp(i, first, last), 1.0f - f);
  if (f > 0) take(std::clamp(i + 1, first, last), f);
}

}  // namespace

bool DrawBitmapFrameScaled(Canvas& canvas, const FramedBitmap& bitmap, const Rect& dest, int frame,
                           const Blend& blend, double scale) {
  if (scale == 1.0) return DrawBitmapFrame(canvas, bitmap, dest, frame, blend);
  if (!bitmap.image || bitmap.frames < 1) return false;
  const Image* image = bitmap.image2x ? bitmap.image2x : bitmap.image;
  const int k = bitmap.image2x ? 2 : 1;  // source pixels per editor pixel
  frame = std::clamp(frame, 1, bitmap.frames);
  const int offset = static_cast<int>(
      0.5 + static_cast<double>(bitmap.framesHorizontal ? bitmap.width : bitmap.height) *
                static_cast<double>(frame - 1) / static_cast<double>(bitmap.frames));
  // The band of the strip under `dest`, in source pixels, and what it may read from.
  const int srcX = (bitmap.framesHorizontal ? offset : 0) * k;
  const int srcY = (bitmap.framesHorizontal ? 0 : offset) * k;
  const int lastX = std::min(image->Width(), srcX + dest.Width() * k) - 1;
  const int lastY = std::min(image->Height(), srcY + dest.Height() * k) - 1;
  if (lastX < srcX || lastY < srcY) return true;

  const Rect device = ScaledRect(dest, scale);
  if (device.Width() == dest.Width() * k && device.Height() == dest.Height() * k && k > 1) {
    FramedBitmap exact{image, image->Width(), image->Height(), 1, false};
    // Offsets of a 1-frame strip are 0: draw the band by shifting the destination instead.
    const Rect shifted{device.left - srcX, device.top - srcY, device.right, device.bottom};
    const Rect saved = canvas.Clip();
    canvas.SetClip(saved.Intersection(device));
    const bool ok = DrawBitmapFrame(canvas, exact, shifted, 1, blend);
    canvas.SetClip(saved);
    return ok;
  }

  const double step = static_cast<double>(dest.Width() * k) / device.Width();  // source per device
  const double stepY = static_cast<double>(dest.Height() * k) / device.Height();
  const Rect area = device.Intersection(canvas.Clip());
  if (!area.HasArea()) return true;
  const float weight = std::clamp(blend.weight, 0.0f, 1.0f);
  // The columns' taps are the same on every row: found once, as (first tap, tap count) per column.
  struct Tap {
    int index;
    float weight;
  };
  std::vector<Tap> columnTaps;
  std::vector<std::pair<int, int>> columns;
  for (int x = area.left; x < area.right; ++x) {
    const double x0 = srcX + (x - device.left) * step;
    const int first = static_cast<int>(columnTaps.size());
    Footprint(x0, x0 + step, srcX, lastX, [&](int sx, float wx) {
      columnTaps.push_back({sx * 4, wx});
    });
    columns.emplace_back(first, static_cast<int>(columnTaps.size()) - first);
  }
  std::vector<Tap> rowTaps;
  for (int y = area.top; y < area.bottom; ++y) {
    const double y0 = srcY + (y - device.top) * stepY;
    rowTaps.clear();
    Footprint(y0, y0 + stepY, srcY, lastY, [&](int sy, float wy) { rowTaps.push_back({sy, wy}); });
    uint32_t* dst = canvas.Row(y);
    for (int x = area.left; x < area.right; ++x) {
      const auto [first, count] = columns[static_cast<size_t>(x - area.left)];
      Sum sum;
      for (const Tap& ry : rowTaps) {
        const uint8_t* row = image->Row(ry.index);
        for (int t = first; t < first + count; ++t)
          sum.Add(row + columnTaps[static_cast<size_t>(t)].index,
                  columnTaps[static_cast<size_t>(t)].weight * ry.weight);
      }
      if (sum.w <= 0) continue;
      const float alpha = sum.a / (255.0f * sum.w);
      float a = blend.method == Blend::kCopy ? weight : alpha * weight;
      if (a <= 0.0f) continue;
      const float inv = sum.a > 0 ? 1.0f / sum.a : 0.0f;
      const int r = static_cast<int>(sum.r * inv + 0.5f), g = static_cast<int>(sum.g * inv + 0.5f),
                b = static_cast<int>(sum.b * inv + 0.5f);
      uint32_t& d = dst[x];
      if (a >= 1.0f) {
        d = Canvas::Pack(r, g, b);
        continue;
      }
      d = Canvas::Pack(Canvas::Mix(Canvas::Red(d), r, a), Canvas::Mix(Canvas::Green(d), g, a),
                       Canvas::Mix(Canvas::Blue(d), b, a));
    }
  }
  return true;
}
