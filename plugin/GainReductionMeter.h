#pragma once

#include <atomic>

#include "framework/graphics/IControl.h"

// The gain-reduction meter: one horizontal bar per channel, 0 dB at the left to kRangeDb at the
// right, under a caption and over a scale. It shows what the plug-in publishes, rising at once
// and falling at kReleaseDbPerSecond, greys a channel whose compression is off and names the
// channels M and S while middle/side is on. It has no parameter and takes no input.
class GainReductionMeter : public IControl {
public:
  static constexpr double kRangeDb = 24.0;
  static constexpr double kReleaseDbPerSecond = 20.0;
  // Its place in the editor, under the dry/wet caption.
  static constexpr Rect kArea{567, 132, 642, 188};

  explicit GainReductionMeter(IPlugBase* plug);

  // The editor's meter; null for an editor without one.
  static GainReductionMeter* In(IGraphics& editor);

  void Animate() override;
  bool Render(IGraphics& graphics) override;

  // What the bars show, in dB; setting it draws the meter at given values (offscreen pictures).
  double ShownDb(int channel) const;
  void SetShownDb(int channel, double db);

  // Where the parts are, for tests: a channel's bar trough.
  static Rect BarArea(int channel);

private:
  bool ChannelEnabled(int channel) const;
  bool MiddleSide() const;

  std::atomic<double> mShown[2] = {0.0, 0.0};
  // What was drawn last, so that a tick redraws only when something visible changed.
  double mDrawnDb[2] = {-1.0, -1.0};
  bool mDrawnEnabled[2] = {true, true};
  bool mDrawnMiddleSide = false;
};
