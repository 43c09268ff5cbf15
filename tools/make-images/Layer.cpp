#include "Layer.h"

#include <algorithm>
#include <cmath>

namespace make_images {

namespace {
int gScale = 1;
}  // namespace

int DrawingScale() {
  return gScale;
}

DrawingScaleScope::DrawingScaleScope(int scale) : mPrevious(gScale) {
  gScale = scale;
}

DrawingScaleScope::~DrawingScaleScope() {
  gScale = mPrevious;
}

Rgba Mix(const Rgba& a, const Rgba& b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

Rgba Scaled(const Rgba& c, double k) {
  return {c.r * k, c.g * k, c.b * k, c.a};
}

Mask Rasterize(int w, int h, const Inside& inside, int n) {
  const double s = gScale;
  w *= gScale;
  h *= gScale;
  Mask m(w, h);
  const double step = 1.0 / n;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int hits = 0;
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
          if (inside((x + (i + 0.5) * step) / s, (y + (j + 0.5) * step) / s)) ++hits;
      m.at(x, y) = static_cast<double>(hits) / (n * n);
    }
  return m;
}

Mask Blur(const Mask& m, double sigma) {
  sigma *= gScale;
  const int radius = static_cast<int>(std::ceil(sigma * 3.0));
  std::vector<double> kernel(2 * radius + 1);
  double sum = 0;
  for (int i = -radius; i <= radius; ++i) {
    kernel[i + radius] = std::exp(-(i * i) / (2.0 * sigma * sigma));
    sum += kernel[i + radius];
  }
  for (double& k : kernel) k /= sum;
  Mask tmp(m.width, m.height), out(m.width, m.height);
  for (int y = 0; y < m.height; ++y)
    for (int x = 0; x < m.width; ++x) {
      double acc = 0;
      for (int i = -radius; i <= radius; ++i) {
        const int xx = x + i;
        if (xx >= 0 && xx < m.width) acc += m.at(xx, y) * kernel[i + radius];
      }
      tmp.at(x, y) = acc;
    }
  for (int y = 0; y < m.height; ++y)
    for (int x = 0; x < m.width; ++x) {
      double acc = 0;
      for (int i = -radius; i <= radius; ++i) {
        const int yy = y + i;
        if (yy >= 0 && yy < m.height) acc += tmp.at(x, yy) * kernel[i + radius];
      }
      out.at(x, y) = acc;
    }
  return out;
}

Mask Shifted(const Mask& m, int dx, int dy) {
  dx *= gScale;
  dy *= gScale;
  Mask out(m.width, m.height);
  for (int y = 0; y < m.height; ++y)
    for (int x = 0; x < m.width; ++x) {
      const int sx = x - dx, sy = y - dy;
      if (sx >= 0 && sx < m.width && sy >= 0 && sy < m.height) out.at(x, y) = m.at(sx, sy);
    }
  return out;
}

Mask Multiply(const Mask& a, const Mask& b) {
  Mask out(a.width, a.height);
  for (size_t i = 0; i < out.v.size(); ++i) out.v[i] = a.v[i] * b.v[i];
  return out;
}

Mask Subtract(const Mask& a, const Mask& b) {
  Mask out(a.width, a.height);
  for (size_t i = 0; i < out.v.size(); ++i) out.v[i] = a.v[i] * (1.0 - b.v[i]);
  return out;
}

Layer::Layer(int w, int h)
    : mWidth(w * gScale),
      mHeight(h * gScale),
      mPx(static_cast<size_t>(mWidth) * mHeight * 4, 0.0) {}

void Layer::Paint(const Mask& m, const Shade& colour, double opacity) {
  const double s = gScale;
  for (int y = 0; y < mHeight; ++y)
    for (int x = 0; x < mWidth; ++x) {
      const double cov = m.at(x, y) * opacity;
      if (cov <= 0) continue;
      // The pixel's centre in units, minus half a unit: exactly (x, y) at scale 1.
      const Rgba c = colour((x + 0.5) / s - 0.5, (y + 0.5) / s - 0.5);
      const double a = std::clamp(c.a * cov, 0.0, 1.0);
      double* p = &mPx[(static_cast<size_t>(y) * mWidth + x) * 4];
      p[0] = c.r * a + p[0] * (1.0 - a);
      p[1] = c.g * a + p[1] * (1.0 - a);
      p[2] = c.b * a + p[2] * (1.0 - a);
      p[3] = a + p[3] * (1.0 - a);
    }
}

void Layer::Paint(const Mask& m, const Rgba& colour, double opacity) {
  Paint(
      m, [&](double, double) { return colour; }, opacity);
}

void Layer::Fill(const Shade& colour) {
  Mask full(mWidth, mHeight);
  std::fill(full.v.begin(), full.v.end(), 1.0);
  Paint(full, colour);
}

static uint8_t To8(double v) {
  return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

std::vector<uint8_t> Layer::ToRgba8() const {
  std::vector<uint8_t> out(static_cast<size_t>(mWidth) * mHeight * 4);
  for (size_t i = 0; i < static_cast<size_t>(mWidth) * mHeight; ++i) {
    const double* p = &mPx[i * 4];
    const double a = p[3];
    const uint8_t a8 = To8(a);
    if (a8 == 0) {
      out[i * 4 + 0] = out[i * 4 + 1] = out[i * 4 + 2] = out[i * 4 + 3] = 0;
      continue;
    }
    out[i * 4 + 0] = To8(p[0] / a);
    out[i * 4 + 1] = To8(p[1] / a);
    out[i * 4 + 2] = To8(p[2] / a);
    out[i * 4 + 3] = a8;
  }
  return out;
}

std::vector<uint8_t> Layer::ToRgb8() const {
  std::vector<uint8_t> out(static_cast<size_t>(mWidth) * mHeight * 3);
  for (size_t i = 0; i < static_cast<size_t>(mWidth) * mHeight; ++i)
    for (int c = 0; c < 3; ++c) out[i * 3 + c] = To8(mPx[i * 4 + c]);
  return out;
}

void Layer::Blit(const Layer& src, int dstY) {
  dstY *= gScale;
  for (int y = 0; y < src.mHeight; ++y)
    for (int x = 0; x < src.mWidth && x < mWidth; ++x)
      for (int c = 0; c < 4; ++c)
        mPx[(static_cast<size_t>(y + dstY) * mWidth + x) * 4 + c] =
            src.mPx[(static_cast<size_t>(y) * src.mWidth + x) * 4 + c];
}

}  // namespace make_images
