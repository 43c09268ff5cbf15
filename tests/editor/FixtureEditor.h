#pragma once

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "FixturePlug.h"
#include "framework/graphics/BitmapCache.h"
#include "framework/graphics/BitmapDrawing.h"
#include "framework/graphics/IGraphics.h"
#include "framework/graphics/IKnobMultiControl.h"
#include "framework/graphics/ISwitchControl.h"
#include "plugin/IKnobMultiControlText.h"

// The fixture plug-in with an editor laid out like the compressor's first row:
// a value knob for Time, Level and Count, a plain knob for Mix and a switch.
struct FixtureEditor {
  static constexpr Rect kTimeRect{163, 26, 206, 90};
  static constexpr Rect kLevelRect{232, 26, 275, 90};
  static constexpr Rect kCountRect{301, 26, 344, 90};

  FixturePlug plug;
  HostRecorder host;
  IGraphics* g = nullptr;
  FramedBitmap uni, bi, sw;
  IKnobMultiControlText* time = nullptr;
  IKnobMultiControlText* level = nullptr;
  IKnobMultiControlText* count = nullptr;
  IKnobMultiControl* mix = nullptr;
  ISwitchControl* toggle = nullptr;

  static TextStyle ValueStyle() {
    TextStyle s;
    s.size = 10;
    s.style = TextStyle::kBold;
    s.alignment = TextStyle::kCentre;
    return s;
  }

  FixtureEditor() {
    plug.SetHostCallbacks(&host);
    std::unique_ptr<IGraphics> e = CreateEditor(plug, 645, 200);
    e->SetBackground(101, "resources/img/Background.png");
    uni = e->LoadFramedBitmap(102, "resources/img/KNB02uni43.png", 43);
    bi = e->LoadFramedBitmap(103, "resources/img/KNB02bi43.png", 43);
    sw = e->LoadFramedBitmap(104, "resources/img/Switch.png", 2);
    const TextStyle style = ValueStyle();
    time = static_cast<IKnobMultiControlText*>(
        e->AddControl(new IKnobMultiControlText(&plug, kTimeRect, FixturePlug::ParamTime, uni, style, "ms")));
    level = static_cast<IKnobMultiControlText*>(
        e->AddControl(new IKnobMultiControlText(&plug, kLevelRect, FixturePlug::ParamLevel, uni, style, "dB")));
    count = static_cast<IKnobMultiControlText*>(
        e->AddControl(new IKnobMultiControlText(&plug, kCountRect, FixturePlug::ParamCount, uni, style, "")));
    mix = static_cast<IKnobMultiControl*>(e->AddControl(new IKnobMultiControl(&plug, 577, 68, FixturePlug::ParamMix, bi)));
    toggle = static_cast<ISwitchControl*>(e->AddControl(new ISwitchControl(&plug, 25, 36, FixturePlug::ParamSwitch, sw)));
    g = AttachEditor(plug, std::move(e));
    g->DrawAll();
    host.Take();
    plug.TakeChanges();
  }
  ~FixtureEditor() { plug.SetHostCallbacks(nullptr); }
};

namespace pixels {

// dst + (src - dst) * a per channel, a = alpha / 255 * weight: a bitmap pixel over the canvas.
inline int Over(int dst, int src, double a) { return static_cast<int>(dst + (src - dst) * a + 0.5); }

// Just the background, as the editor draws it under every control.
inline Canvas Background() {
  Canvas c(645, 200);
  const Image* img = LoadResourceImage(101, "Background.png");
  if (img) DrawBitmapFrame(c, FramedBitmap{img, img->Width(), img->Height(), 1, false}, c.Bounds(), 1, Blend{Blend::kCopy, 1.0f});
  return c;
}

// Largest per-channel difference between the canvas and frame k of the strip over the background.
inline int FrameError(const Canvas& canvas, const Canvas& background, const FramedBitmap& strip, const Rect& dest,
                      int frame, double weight) {
  const int frameHeight = strip.height / strip.frames;
  int worst = 0;
  for (int y = dest.top; y < dest.top + frameHeight; ++y)
    for (int x = dest.left; x < dest.left + strip.width; ++x) {
      const uint8_t* s = strip.image->Row((frame - 1) * frameHeight + (y - dest.top)) + (x - dest.left) * 4;
      const double a = s[3] / 255.0 * weight;
      const uint32_t bg = background.Pixel(x, y), got = canvas.Pixel(x, y);
      worst = std::max({worst, std::abs(Canvas::Red(got) - Over(Canvas::Red(bg), s[0], a)),
                        std::abs(Canvas::Green(got) - Over(Canvas::Green(bg), s[1], a)),
                        std::abs(Canvas::Blue(got) - Over(Canvas::Blue(bg), s[2], a))});
    }
  return worst;
}

// The frame that the canvas shows at dest (the best match), or 0 when none matches within 1.
inline int ShownFrame(const Canvas& canvas, const Canvas& background, const FramedBitmap& strip, const Rect& dest,
                      double weight = 1.0) {
  int best = 0, bestError = 2;
  for (int k = 1; k <= strip.frames; ++k) {
    const int e = FrameError(canvas, background, strip, dest, k, weight);
    if (e < bestError) best = k, bestError = e;
  }
  return best;
}

inline int CountDifferent(const Canvas& a, const Canvas& b, const Rect& r) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += a.Pixel(x, y) != b.Pixel(x, y);
  return n;
}

}  // namespace pixels
