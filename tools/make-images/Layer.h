#pragma once
// Small drawing kit for the image generator: coverage masks rendered by supersampling,
// Gaussian blur for shadows and glows, and "over" compositing onto a premultiplied layer.
//
// Drawings are written in units, the editor's pixels; the drawing scale says how many pixels a
// unit is, so the same drawing makes the 1x bitmaps and their 2x versions for high-density
// screens. Sizes, coordinates, blur radii and shifts below are in units; masks, layers and
// InkOf are in pixels.
#include <cstdint>
#include <functional>
#include <vector>

namespace make_images {

// Pixels per unit, 1 unless a DrawingScaleScope is alive.
int DrawingScale();
class DrawingScaleScope {
public:
  explicit DrawingScaleScope(int scale);
  ~DrawingScaleScope();
  DrawingScaleScope(const DrawingScaleScope&) = delete;
  DrawingScaleScope& operator=(const DrawingScaleScope&) = delete;

private:
  int mPrevious;
};

struct Rgba {
  double r = 0, g = 0, b = 0, a = 1;  // straight (not premultiplied), 0..1
};

Rgba Mix(const Rgba& a, const Rgba& b, double t);
Rgba Scaled(const Rgba& c, double k);  // scales r, g, b; alpha kept

// Coverage of every pixel, 0..1.
struct Mask {
  int width = 0, height = 0;
  std::vector<double> v;
  Mask() = default;
  Mask(int w, int h) : width(w), height(h), v(static_cast<size_t>(w) * h, 0.0) {}  // pixels
  double& at(int x, int y) { return v[static_cast<size_t>(y) * width + x]; }
  double at(int x, int y) const { return v[static_cast<size_t>(y) * width + x]; }
};

using Inside = std::function<bool(double x, double y)>;

// A w x h unit mask: samples `inside` (in units) on an n x n grid inside every pixel.
Mask Rasterize(int w, int h, const Inside& inside, int n = 8);
Mask Blur(const Mask& m, double sigma);
Mask Shifted(const Mask& m, int dx, int dy);
Mask Multiply(const Mask& a, const Mask& b);
Mask Subtract(const Mask& a, const Mask& b);  // a * (1 - b)

// Colours are asked for at a pixel's centre, in units: (x, y) for pixel (x, y) at scale 1.
using Shade = std::function<Rgba(double x, double y)>;

class Layer {
public:
  Layer(int w, int h);  // units
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  // Composites colour(x, y) (straight alpha) with the mask's coverage times opacity over the layer.
  void Paint(const Mask& m, const Shade& colour, double opacity = 1.0);
  void Paint(const Mask& m, const Rgba& colour, double opacity = 1.0);
  void Fill(const Shade& colour);
  // Straight-alpha 8-bit RGBA rows, rounding to nearest.
  std::vector<uint8_t> ToRgba8() const;
  std::vector<uint8_t> ToRgb8() const;    // drops alpha; for opaque layers
  void Blit(const Layer& src, int dstY);  // copies src into this layer at unit row dstY

private:
  int mWidth, mHeight;
  std::vector<double> mPx;  // premultiplied r, g, b, a
};

}  // namespace make_images
