/*
 * Draws the switch as a vertical strip of two frames, off above on. Shapes start as
 * rounded-rectangle distance tests that are rasterized into masks, then blurred or subtracted and
 * painted in order, so later shapes cover earlier ones. The slider therefore has to come after the
 * track and its shadows.
 */
#include <cmath>

#include "Drawings.h"

namespace make_images {

namespace {

constexpr int kW = kSwitchWidth, kH = kSwitchHeight;

// Signed distance to a rounded rectangle [x0, x1] x [y0, y1] with corner radius r.
double RoundRectDistance(double x, double y, double x0, double y0, double x1, double y1, double r) {
  const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  const double hx = (x1 - x0) / 2 - r, hy = (y1 - y0) / 2 - r;
  const double qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
  return std::hypot(std::fmax(qx, 0.0), std::fmax(qy, 0.0)) + std::fmin(std::fmax(qx, qy), 0.0) - r;
}

Mask RoundRect(double x0, double y0, double x1, double y1, double r) {
  return Rasterize(
      kW, kH, [=](double x, double y) { return RoundRectDistance(x, y, x0, y0, x1, y1, r) < 0; });
}

Layer DrawFrame(bool on) {
  Layer l(kW, kH);
  const double tx0 = 5, ty0 = 11, tx1 = 48, ty1 = 21, tr = 5;

  // Recess around the track.
  l.Paint(Blur(RoundRect(tx0 - 1.5, ty0 - 1.5, tx1 + 1.5, ty1 + 1.5, tr + 1.5), 1.0),
          Rgba{0, 0, 0, 1}, 0.35);
  const Mask track = RoundRect(tx0, ty0, tx1, ty1, tr);
  const Rgba lit = on ? Rgba{0.72, 0.88, 0.20, 1} : Rgba{0.84, 0.20, 0.14, 1};
  l.Paint(track, [&](double, double y) {
    // A partly covered edge pixel can have its centre outside the track, so t is clamped.
    const double t = (y - ty0) / (ty1 - ty0);
    return Mix(Scaled(lit, 0.62), lit, std::fmin(1.0, std::fmax(0.0, t)));
  });
  // Inner shadow along the top edge of the track.
  const Mask inner = Subtract(track, Shifted(RoundRect(tx0, ty0, tx1, ty1, tr), 0, 2));
  l.Paint(Blur(inner, 0.7), Rgba{0, 0, 0, 1}, 0.45);
  // A thin dark outline, painted after the blurred inner shadow so that it also covers what
  // spilled just past the edge.
  l.Paint(Subtract(RoundRect(tx0 - 0.6, ty0 - 0.6, tx1 + 0.6, ty1 + 0.6, tr + 0.6), track),
          Rgba{0, 0, 0, 1}, 0.7);

  // The slider: a dark cap with three grip grooves.
  const double sx0 = on ? 31 : 3, sx1 = sx0 + 19, sy0 = 4, sy1 = 28, sr = 3.5;
  l.Paint(Blur(RoundRect(sx0 + 0.5, sy0 + 1.5, sx1 + 0.5, sy1 + 1.5, sr), 1.2), Rgba{0, 0, 0, 1},
          0.65);
  l.Paint(RoundRect(sx0, sy0, sx1, sy1, sr), Rgba{0.03, 0.03, 0.03, 1});
  l.Paint(RoundRect(sx0 + 0.8, sy0 + 0.8, sx1 - 0.8, sy1 - 0.8, sr - 0.6), [&](double, double y) {
    const double t = (y - sy0) / (sy1 - sy0);
    return Mix(Rgba{0.40, 0.41, 0.40, 1}, Rgba{0.13, 0.13, 0.13, 1},
               std::fmin(1.0, std::fmax(0.0, t)));
  });
  // This inner face has a weaker gradient than the one beneath, leaving a rim that is lighter at
  // the top and darker at the bottom, like a bevel.
  l.Paint(RoundRect(sx0 + 2.2, sy0 + 2.2, sx1 - 2.2, sy1 - 2.2, sr - 1.2), [&](double, double y) {
    const double t = (y - sy0) / (sy1 - sy0);
    return Mix(Rgba{0.30, 0.305, 0.30, 1}, Rgba{0.18, 0.18, 0.18, 1},
               std::fmin(1.0, std::fmax(0.0, t)));
  });
  const double mid = (sx0 + sx1) / 2;
  for (int i = -1; i <= 1; ++i) {
    const double gx = mid + i * 4.0;
    l.Paint(RoundRect(gx - 0.75, sy0 + 7, gx + 0.75, sy1 - 7, 0.7), Rgba{0.02, 0.02, 0.02, 1},
            0.85);
    l.Paint(RoundRect(gx + 0.75, sy0 + 7, gx + 1.6, sy1 - 7, 0.4), Rgba{1, 1, 1, 1}, 0.18);
  }
  return l;
}

}  // namespace

Layer DrawSwitchStrip() {
  Layer strip(kW, kH * 2);
  strip.Blit(DrawFrame(false), 0);
  strip.Blit(DrawFrame(true), kH);
  return strip;
}

}  // namespace make_images
