#include <cmath>

#include "Drawings.h"

namespace make_images {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kCentre = kKnobSize / 2.0;
constexpr double kSweep = 300.0;          // degrees from the minimum to the maximum
constexpr double kStart = -kSweep / 2.0;  // clock angle of the minimum, 0 = twelve o'clock
constexpr int kSegments = 20;
constexpr double kSegmentGap = 4.0;  // degrees left dark between two segments
constexpr double kRingInner = 17.2, kRingOuter = 20.6;
constexpr double kBodyRadius = 14.6, kFaceRadius = 12.4;

const Rgba kLit{0.80, 0.97, 0.30, 1.0};
const Rgba kUnlit{0.03, 0.05, 0.02, 0.55};

// Clock angle in degrees of a point, 0 at twelve o'clock, growing clockwise, in (-180, 180].
double ClockAngle(double x, double y) {
  return std::atan2(x - kCentre, kCentre - y) * 180.0 / kPi;
}

double Radius(double x, double y) {
  return std::hypot(x - kCentre, y - kCentre);
}

Mask Disc(double r, double dx = 0, double dy = 0) {
  return Rasterize(kKnobSize, kKnobSize,
                   [=](double x, double y) { return Radius(x - dx, y - dy) < r; });
}

Mask Segment(int i) {
  const double a0 = kStart + kSweep * i / kSegments + kSegmentGap / 2;
  const double a1 = kStart + kSweep * (i + 1) / kSegments - kSegmentGap / 2;
  return Rasterize(kKnobSize, kKnobSize, [=](double x, double y) {
    const double r = Radius(x, y), a = ClockAngle(x, y);
    return r >= kRingInner && r < kRingOuter && a >= a0 && a < a1;
  });
}

// How much of segment i lies inside the lit arc [from, to], 0..1.
double LitFraction(int i, double from, double to) {
  const double a0 = kStart + kSweep * i / kSegments, a1 = kStart + kSweep * (i + 1) / kSegments;
  const double overlap = std::fmin(a1, to) - std::fmax(a0, from);
  return overlap <= 0 ? 0.0 : std::fmin(1.0, overlap / (a1 - a0));
}

Mask Pointer(double angleDeg, double width) {
  const double a = angleDeg * kPi / 180.0;
  const double ux = std::sin(a), uy = -std::cos(a);
  const double r0 = 4.5, r1 = 11.4, half = width / 2;
  return Rasterize(kKnobSize, kKnobSize, [=](double x, double y) {
    const double px = x - kCentre, py = y - kCentre;
    double t = px * ux + py * uy;
    t = std::fmin(std::fmax(t, r0), r1);
    return std::hypot(px - t * ux, py - t * uy) < half;
  });
}

Layer DrawFrame(int frame, bool bipolar, const Mask* segments, const Mask& shadow, const Mask& body,
                const Mask& face, const Mask& highlight) {
  Layer l(kKnobSize, kKnobSize);
  const double angle = kStart + kSweep * frame / (kKnobFrames - 1);
  const double from = bipolar ? std::fmin(0.0, angle) : kStart;
  const double to = bipolar ? std::fmax(0.0, angle) : angle;

  Mask lit(segments[0].width, segments[0].height);  // pixels, like the segments
  for (int i = 0; i < kSegments; ++i) {
    const double f = LitFraction(i, from, to);
    l.Paint(segments[i], kUnlit);
    if (f > 0) {
      l.Paint(segments[i], kLit, f);
      for (size_t p = 0; p < lit.v.size(); ++p)
        lit.v[p] = std::fmax(lit.v[p], segments[i].v[p] * f);
    }
  }
  l.Paint(Blur(lit, 1.1), Rgba{0.85, 1.0, 0.45, 1.0}, 0.45);  // glow

  l.Paint(shadow, Rgba{0, 0, 0, 1}, 0.6);
  // Rim: a vertical gradient reads as a bevel lit from above.
  l.Paint(body, [](double, double y) {
    const double t = (y - (kCentre - kBodyRadius)) / (2 * kBodyRadius);
    return Mix(Rgba{0.42, 0.43, 0.42, 1}, Rgba{0.06, 0.06, 0.06, 1},
               std::fmin(1.0, std::fmax(0.0, t)));
  });
  l.Paint(face, [](double, double y) {
    const double t = (y - (kCentre - kFaceRadius)) / (2 * kFaceRadius);
    return Mix(Rgba{0.13, 0.135, 0.13, 1}, Rgba{0.20, 0.205, 0.20, 1},
               std::fmin(1.0, std::fmax(0.0, t)));
  });
  l.Paint(highlight, Rgba{1, 1, 1, 1}, 0.10);

  l.Paint(Blur(Pointer(angle, 2.4), 0.8), Rgba{0, 0, 0, 1}, 0.7);
  l.Paint(Pointer(angle, 2.2), Rgba{0.97, 0.97, 0.95, 1});
  return l;
}

}  // namespace

Layer DrawKnobStrip(bool bipolar) {
  Mask segments[kSegments];
  for (int i = 0; i < kSegments; ++i) segments[i] = Segment(i);
  const Mask shadow = Blur(Disc(kBodyRadius, 0.6, 1.4), 1.3);
  const Mask body = Disc(kBodyRadius);
  const Mask face = Disc(kFaceRadius);
  // Soft sheen on the upper left of the face.
  const Mask highlight = Multiply(Blur(Disc(7.5, -3.5, -4.5), 2.5), face);

  Layer strip(kKnobSize, kKnobSize * kKnobFrames);
  for (int k = 0; k < kKnobFrames; ++k)
    strip.Blit(DrawFrame(k, bipolar, segments, shadow, body, face, highlight), k * kKnobSize);
  return strip;
}

}  // namespace make_images
