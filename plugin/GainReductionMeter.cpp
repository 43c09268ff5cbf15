/*
 * Shows the gain reduction of two channels as horizontal bars over a decibel scale. Animate takes
 * each channel's figure from the plug-in, applies the release and stores the result in mShown;
 * Render paints from there. Render also notes in the mDrawn members what it painted, and Animate
 * compares against those to decide whether a redraw is needed. SetShownDb writes the same store
 * directly, and the next Animate continues from that value.
 */
#include "plugin/GainReductionMeter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "framework/IPlugBase.h"
#include "framework/graphics/IGraphics.h"
#include "plugin/ParameterTable.h"

namespace {

// The fall per Animate call, which gives the intended speed as long as Animate runs
// kTicksPerSecond times a second.
constexpr double kReleasePerTick =
    GainReductionMeter::kReleaseDbPerSecond / IGraphics::kTicksPerSecond;

// Layout inside kArea, in pixels from its top-left corner.
constexpr int kBarLeft = 12, kBarRight = 72;  // 60 pixels: 2.5 per dB
// With the bar height of 8 the bars cover rows 18 to 25 and 30 to 37, which leaves one free row
// before the scale at 39.
constexpr int kBarTops[2] = {18, 30};
constexpr int kBarHeight = 8;
constexpr int kScaleTop = 39;

const Colour kCaption{255, 0, 0, 0};
const Colour kCaptionGreyed{255, 70, 82, 62};
// The first number of a Colour is its alpha, so the troughs are translucent while the bars are
// opaque.
const Colour kTrough{120, 10, 20, 5};
const Colour kTroughGreyed{60, 10, 20, 5};
const Colour kBar{255, 206, 250, 72};  // the lit segments of the knobs
const Colour kBarGreyed{255, 150, 160, 140};
const Colour kTick{150, 0, 0, 0};

TextStyle Style(int size, bool bold, const Colour& colour, int alignment) {
  TextStyle style;
  std::strcpy(style.fontName, "Verdana");
  style.size = size;
  style.textColour = colour;
  style.style = bold ? TextStyle::kBold : TextStyle::kNormal;
  style.alignment = alignment;
  return style;
}

// Moves a rectangle from meter coordinates to editor coordinates; opposite edges shift by the same
// amount, so its size is kept.
Rect Offset(const Rect& r) {
  const Rect& a = GainReductionMeter::kArea;
  return Rect{a.left + r.left, a.top + r.top, a.left + r.right, a.top + r.bottom};
}

}  // namespace

GainReductionMeter::GainReductionMeter(IPlugBase* plug) : IControl(plug, kArea) {}

// A channel other than 0 gets the lower bar, so the table is not read out of bounds.
Rect GainReductionMeter::BarArea(int channel) {
  const int top = kBarTops[channel == 0 ? 0 : 1];
  return Offset(Rect{kBarLeft, top, kBarRight, top + kBarHeight});
}

// Relaxed ordering is enough because each figure stands alone and no other data is published
// through it. A channel outside 0 and 1 reads as 0 dB.
double GainReductionMeter::ShownDb(int channel) const {
  return channel == 0 || channel == 1 ? mShown[channel].load(std::memory_order_relaxed) : 0.0;
}

// Returns the first meter in control order, or null if the editor has none. The pointer is
// borrowed from the editor.
GainReductionMeter* GainReductionMeter::In(IGraphics& editor) {
  for (int i = 0; i < editor.NControls(); ++i)
    if (auto* meter = dynamic_cast<GainReductionMeter*>(editor.GetControl(i))) return meter;
  return nullptr;
}

void GainReductionMeter::SetShownDb(int channel, double db) {
  if (channel != 0 && channel != 1) return;
  // The finite test has to come first: std::clamp passes a NaN through, and Render would then
  // convert it to int, which is undefined.
  mShown[channel].store(std::isfinite(db) ? std::clamp(db, 0.0, kRangeDb) : kRangeDb,
                        std::memory_order_relaxed);
  Redraw();
}

// Without a plug-in both channels count as enabled, while MiddleSide below counts as off. Switch
// values are read as on from 0.5 upwards.
bool GainReductionMeter::ChannelEnabled(int channel) const {
  return !mPlug || mPlug->GetParamValue(channel == 0 ? ParamEnableCh1 : ParamEnableCh2) >= 0.5;
}

bool GainReductionMeter::MiddleSide() const {
  return mPlug && mPlug->GetParamValue(ParamMiddleSide) >= 0.5;
}

void GainReductionMeter::Animate() {
  // Comparing with the last drawn state catches a parameter changed from anywhere, with no
  // notification needed.
  bool changed = MiddleSide() != mDrawnMiddleSide;
  for (int c = 0; c < 2; ++c) {
    // Up at once, down at the release rate; a NaN or infinite figure shows as the full range.
    double measured = mPlug ? mPlug->GetGainReductionDb(c) : 0.0;
    measured = std::isfinite(measured) ? std::clamp(measured, 0.0, kRangeDb) : kRangeDb;
    // With 10 dB shown and 4 measured, the bar drops by kReleasePerTick per call until max picks
    // the 4. It cannot go below 0, because measured is already clamped.
    const double shown = std::max(measured, ShownDb(c) - kReleasePerTick);
    mShown[c].store(shown, std::memory_order_relaxed);
    // Exact comparison works here: once the fall ends, shown equals measured, so a steady reading
    // stops causing redraws. The store above runs for both channels even when changed is already
    // true.
    changed = changed || shown != mDrawnDb[c] || ChannelEnabled(c) != mDrawnEnabled[c];
  }
  if (changed) Redraw();
}

bool GainReductionMeter::Render(IGraphics& graphics) {
  const bool ms = MiddleSide();
  mDrawnMiddleSide = ms;
  graphics.DrawTextInRect(Style(10, true, kCaption, TextStyle::kCentre), "Reduction",
                          Offset(Rect{0, 3, kArea.Width(), 13}));

  const char* names[2][2] = {{"1", "2"}, {"M", "S"}};
  for (int c = 0; c < 2; ++c) {
    const bool enabled = ChannelEnabled(c);
    // Read once, so the figure noted in mDrawnDb is the one painted even if mShown changes
    // meanwhile.
    const double db = ShownDb(c);
    mDrawnEnabled[c] = enabled;
    mDrawnDb[c] = db;
    const Rect trough = BarArea(c);
    graphics.DrawTextInRect(
        Style(10, true, enabled ? kCaption : kCaptionGreyed, TextStyle::kCentre),
        names[ms ? 1 : 0][c], Rect{kArea.left + 1, trough.top - 1, trough.left - 2, trough.bottom});
    graphics.FillRect(enabled ? kTrough : kTroughGreyed, trough);
    // Whole pixels, then the last one in proportion to how much of it the value covers.
    const double length = db / kRangeDb * trough.Width();
    // For 10.1 dB of 24 the length is 25.25 pixels: 25 are filled whole, and the next gets an
    // alpha of 0.25 * 255, rounded to 64.
    const int whole = static_cast<int>(length);
    const Colour bar = enabled ? kBar : kBarGreyed;
    graphics.FillRect(bar, Rect{trough.left, trough.top, trough.left + whole, trough.bottom});
    const int partial = static_cast<int>(std::lround((length - whole) * 255.0));
    // At full range whole equals the trough's width, and this test keeps the extra pixel from
    // landing beyond it.
    if (whole < trough.Width() && partial > 0)
      graphics.FillRect(
          Colour{partial * bar.alpha / 255, bar.red, bar.green, bar.blue},
          Rect{trough.left + whole, trough.top, trough.left + whole + 1, trough.bottom});
  }

  // Scale: a tick every 6 dB; figures at 0, 12 and 24, the outer two aligned inwards to their
  // ticks so that nothing leaves the meter's area.
  const int scaleTop = kArea.top + kScaleTop;
  for (int db = 0; db <= static_cast<int>(kRangeDb); db += 6) {
    // The ticks fall 0, 15, 30 and 45 pixels along the bar; the one for 24 dB would be at 60, just
    // past the end, and is held at 59.
    const int x = kArea.left + kBarLeft +
                  std::min(static_cast<int>(std::lround(db / kRangeDb * (kBarRight - kBarLeft))),
                           kBarRight - kBarLeft - 1);
    graphics.FillRect(kTick, Rect{x, scaleTop, x + 1, scaleTop + 3});
    if (db % 12 != 0) continue;
    // Room for two digits and the terminator, with one to spare; a range of 1000 dB or more would
    // be cut short.
    char text[4];
    std::snprintf(text, sizeof text, "%d", db);
    const int alignment = db == 0          ? TextStyle::kLeft
                          : db == kRangeDb ? TextStyle::kRight
                                           : TextStyle::kCentre;
    // The left box starts at its tick, the right one ends at its tick's right edge, and the
    // centred one is 17 pixels wide with the tick in the middle.
    const Rect place = alignment == TextStyle::kLeft ? Rect{x, scaleTop + 4, x + 16, scaleTop + 12}
                       : alignment == TextStyle::kRight
                           ? Rect{x - 15, scaleTop + 4, x + 1, scaleTop + 12}
                           : Rect{x - 8, scaleTop + 4, x + 9, scaleTop + 12};
    graphics.DrawTextInRect(Style(8, false, kCaption, alignment), text, place);
  }
  return true;
}
