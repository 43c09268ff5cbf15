#include <cmath>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "Drawings.h"
#include "TextMask.h"

namespace make_images {

namespace {

using namespace EditorLayout;

constexpr int kW = kWidth, kH = kHeight;

// Fixed-seed hash noise: the texture must be the same on every run.
double Hash(int64_t x, int64_t y, uint64_t seed) {
  uint64_t h = seed ^ (static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ULL) ^
               (static_cast<uint64_t>(y) * 0xC2B2AE3D27D4EB4FULL);
  h ^= h >> 31;
  h *= 0xBF58476D1CE4E5B9ULL;
  h ^= h >> 27;
  h *= 0x94D049BB133111EBULL;
  h ^= h >> 31;
  return static_cast<double>(h >> 11) / 9007199254740992.0 * 2.0 - 1.0;  // -1..1
}

double Smooth(double t) {
  return t * t * (3 - 2 * t);
}

// Value noise on a grid of cells sx wide and sy tall.
double ValueNoise(double x, double y, double sx, double sy, uint64_t seed) {
  const double gx = x / sx, gy = y / sy;
  const double fx = std::floor(gx), fy = std::floor(gy);
  const int64_t ix = static_cast<int64_t>(fx), iy = static_cast<int64_t>(fy);
  const double tx = Smooth(gx - fx), ty = Smooth(gy - fy);
  const double a = Hash(ix, iy, seed), b = Hash(ix + 1, iy, seed);
  const double c = Hash(ix, iy + 1, seed), d = Hash(ix + 1, iy + 1, seed);
  return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Brushed look: the noise changes quickly across and slowly down, so it forms vertical streaks.
double Streaks(double x, double y) {
  const double px = x + 0.5, py = y + 0.5;
  return 0.50 * ValueNoise(px, py, 1.0, 90.0, 11) + 0.30 * ValueNoise(px, py, 2.5, 160.0, 23) +
         0.22 * ValueNoise(px, py, 7.0, 400.0, 37) + 0.14 * ValueNoise(px, py, 31.0, 900.0, 41) +
         0.10 * Hash(static_cast<int64_t>(std::floor(x)), static_cast<int64_t>(std::floor(y)), 53);
}

Rgba PanelColour(double x, double y) {
  const Rgba base{0.40, 0.60, 0.26, 1};
  const double vertical = 1.07 - 0.16 * (y / static_cast<double>(kH - 1));
  const double dx = (x - kW / 2.0) / (kW / 2.0), dy = (y - kH / 2.0) / (kH / 2.0);
  const double vignette = 1.0 - 0.10 * (dx * dx * dx * dx + dy * dy * dy * dy);
  return Scaled(base, vertical * vignette * (1.0 + 0.075 * Streaks(x, y)));
}

Mask Box(double x0, double y0, double x1, double y1) {
  return Rasterize(
      kW, kH, [=](double x, double y) { return x >= x0 && x < x1 && y >= y0 && y < y1; }, 2);
}

Mask Circle(double cx, double cy, double r) {
  return Rasterize(kW, kH, [=](double x, double y) { return std::hypot(x - cx, y - cy) < r; });
}

// Ink bounds are pixels: the places are checked on the 1x drawing, which the 2x one follows.
void Check(const char* what, const InkBox& ink, int x0, int y0, int x1, int y1) {
  if (DrawingScale() != 1) return;
  std::printf("%-12s ink columns %3d-%3d rows %3d-%3d\n", what, ink.left, ink.right, ink.top,
              ink.bottom);
  if (ink.Empty() || ink.left < x0 || ink.right > x1 || ink.top < y0 || ink.bottom > y1)
    throw std::runtime_error(std::string("text outside its place: ") + what);
}

// Text centred on cx with its baseline at row `baseline`.
Mask Centred(const Font& f, const std::string& text, double em, double cx, int baseline) {
  return f.Render(kW, kH, text, em, cx - f.Advance(text, em) / 2.0, baseline);
}

// The largest size at which the text's ink fits the box (inclusive unit bounds), centred in it.
// The fit is found at scale 1, so the 2x drawing places the same text at twice the size.
Mask Fitted(const Font& f, const std::string& text, int x0, int y0, int x1, int y1, double xScale) {
  double em = 0.0, left = 0.0;
  int baseline = 0;
  bool found = false;
  {
    DrawingScaleScope units(1);
    for (em = 30.0; em > 4.0 && !found; em -= 0.1) {
      const InkBox probe = InkOf(f.Render(kW, kH, text, em, 100.0, 100, xScale));
      if (probe.Width() > x1 - x0 + 1 || probe.Height() > y1 - y0 + 1) continue;
      left = 100.0 + (x0 - probe.left) + ((x1 - x0 + 1) - probe.Width()) / 2.0;
      baseline = 100 + (y0 - probe.top);
      const InkBox ink = InkOf(f.Render(kW, kH, text, em, left, baseline, xScale));
      found = ink.left >= x0 && ink.right <= x1 && ink.top >= y0 && ink.bottom <= y1;
      if (found) break;
    }
  }
  if (!found) throw std::runtime_error("text does not fit: " + text);
  return f.Render(kW, kH, text, em, left, baseline, xScale);
}

void Engraved(Layer& l, double x0, double y0, double x1, double y1) {
  l.Paint(Box(x0, y0, x1, y1), Rgba{0, 0, 0, 1}, 0.30);
  if (x1 - x0 > y1 - y0)
    l.Paint(Box(x0, y1, x1, y1 + 1), Rgba{1, 1, 1, 1}, 0.16);
  else
    l.Paint(Box(x1, y0, x1 + 1, y1), Rgba{1, 1, 1, 1}, 0.16);
}

}  // namespace

Layer DrawBackground() {
  Layer l(kW, kH);
  l.Fill(PanelColour);

  // Bevelled edge.
  l.Paint(Subtract(Box(0, 0, kW, kH), Box(1, 1, kW - 1, kH - 1)), Rgba{0, 0, 0, 1}, 0.55);
  l.Paint(Box(1, 1, kW - 1, 2), Rgba{1, 1, 1, 1}, 0.22);
  l.Paint(Box(1, 2, 2, kH - 1), Rgba{1, 1, 1, 1}, 0.14);
  l.Paint(Box(1, kH - 2, kW - 1, kH - 1), Rgba{0, 0, 0, 1}, 0.25);
  l.Paint(Box(kW - 2, 1, kW - 1, kH - 1), Rgba{0, 0, 0, 1}, 0.20);

  // Section lines: switches | channel knobs | dry/wet, channel 1 over channel 2.
  Engraved(l, 12, 100, 556, 101);
  Engraved(l, 155, 30, 156, 180);
  Engraved(l, 564, 12, 565, 188);

  // Recesses under the knobs, so that they sit in the panel.
  const auto recess = [&](int left, int top) {
    const Mask disc = Circle(left + kKnobSize / 2.0, top + kKnobSize / 2.0 + 0.5, 20.5);
    l.Paint(Blur(disc, 1.4), Rgba{0.05, 0.10, 0.03, 1}, 0.22);
  };
  for (int top : kKnobTops)
    for (int left : kKnobLefts) recess(left, top);
  recess(kDryWetLeft, kDryWetTop);

  const Font bold("DejaVu Sans", true), book("DejaVu Sans", false);

  // Title with a soft shadow, kept inside its corner.
  const Mask title = Fitted(bold, "Ortel Stereo Compressor", 8, 8, 128, 22, 0.86);
  Check("title", InkOf(title), 8, 8, 129, 23);
  const Mask shadow = Multiply(Blur(Shifted(title, 1, 1), 0.8), Box(8, 8, 130, 24));
  l.Paint(shadow, Rgba{0, 0, 0, 1}, 0.55);
  l.Paint(title, Rgba{0.06, 0.10, 0.04, 1});
  Check("shadow", InkOf(shadow), 8, 8, 129, 23);

  // Captions under the controls: switches, then the six knobs of each channel.
  const char* first[] = {"Middle/Side", "Ch 1",  "Attack",   "Release",
                         "Threshold",   "Ratio", "Softness", "Makeup"};
  const char* second[] = {"Link",      "Ch 2",  "Attack",   "Release",
                          "Threshold", "Ratio", "Softness", "Makeup"};
  const Rgba black{0, 0, 0, 1};
  for (int row = 0; row < 2; ++row) {
    const int baseline = kKnobTops[row] + 63;
    const int top = kKnobTops[row] + 55;
    for (int i = 0; i < 8; ++i) {
      const double cx =
          i < 2 ? kSwitchLefts[i] + kSwitchWidth / 2.0 : kKnobLefts[i - 2] + kKnobSize / 2.0;
      const char* text = row == 0 ? first[i] : second[i];
      const Mask m = Centred(bold, text, 10.0, cx, baseline);
      Check(text, InkOf(m), 0, top, kW - 1, top + 10);
      l.Paint(m, black);
    }
    // hard ... soft over the softness caption.
    const int markTop = kKnobTops[row] + 46, softness = kKnobLefts[4];
    const int markRight = softness + kKnobSize;
    const Mask hard = Fitted(book, "hard", softness, markTop, softness + 19, markTop + 4, 1.0);
    const Mask soft = Fitted(book, "soft", softness + 24, markTop, markRight, markTop + 4, 1.0);
    Check("hard", InkOf(hard), softness, markTop, markRight, markTop + 4);
    Check("soft", InkOf(soft), softness, markTop, markRight, markTop + 4);
    l.Paint(hard, black, 0.85);
    l.Paint(soft, black, 0.85);
  }
  const int x0 = kDryWetLeft - 7, y0 = kDryWetTop + 49, x1 = x0 + 55, y1 = y0 + 12;
  const Mask dryWet = Fitted(bold, "Dry/Wet", x0, y0, x1, y1, 1.0);
  Check("Dry/Wet", InkOf(dryWet), x0, y0, x1, y1);
  l.Paint(dryWet, black);
  return l;
}

}  // namespace make_images
