// The gain-reduction meter: what it shows of the plug-in's measurement over the editor's ticks,
// the pixels it draws, and the pixels it leaves alone.
#include <gtest/gtest.h>

#include <cmath>

#include "framework/graphics/BitmapCache.h"
#include "framework/graphics/IGraphics.h"
#include "plugin/GainReductionMeter.h"
#include "plugin/OrtelStereoCompressor.h"

namespace {

constexpr int kWithoutMeterId = 192;  // today's editor before the meter existed

struct Editor {
  OrtelStereoCompressor plug;
  IGraphics* g = GetEditor(plug);
  IGraphics::ScopedView view{*g};
  GainReductionMeter* meter = nullptr;
  Editor() {
    plug.Initialize();
    meter = GainReductionMeter::In(*g);
  }
  void Publish(double db1, double db2) {
    plug.PublishGainReductionDb(0, db1);
    plug.PublishGainReductionDb(1, db2);
  }
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) g->Tick();
  }
  void Set(int param, double value) {
    plug.GetParam(param)->Set(value);
    plug.OnParameterChange(param);
  }
};

uint32_t Pixel(const Canvas& c, int x, int y) {
  return c.Pixel(x, y);
}

// Pixels that differ from today's editor outside the meter's area.
int ChangedOutsideTheMeter(const Canvas& shown) {
  const Image* before = LoadResourceImage(kWithoutMeterId, "x.png");
  if (!before || before->Width() != shown.Width() || before->Height() != shown.Height()) return -1;
  int n = 0;
  for (int y = 0; y < shown.Height(); ++y)
    for (int x = 0; x < shown.Width(); ++x) {
      if (GainReductionMeter::kArea.Contains(x, y)) continue;
      const uint8_t* p = before->Row(y) + x * 4;
      n += shown.Pixel(x, y) != Canvas::Pack(p[0], p[1], p[2]);
    }
  return n;
}

// How many columns of a bar are lit: brighter in green than the empty trough by far.
int LitColumns(const Canvas& c, int channel) {
  const Rect bar = GainReductionMeter::BarArea(channel);
  const int y = (bar.top + bar.bottom) / 2;
  int n = 0;
  for (int x = bar.left; x < bar.right; ++x) n += Canvas::Green(c.Pixel(x, y)) > 200;
  return n;
}

TEST(GainReductionMeter, RisesAtOnceAndFallsTwentyDecibelsASecond) {
  Editor e;
  ASSERT_NE(e.meter, nullptr);
  e.Publish(18.0, 6.0);
  e.Ticks(1);
  EXPECT_EQ(e.meter->ShownDb(0), 18.0);
  EXPECT_EQ(e.meter->ShownDb(1), 6.0);

  // The compressor lets go: the bars fall 0.8 dB a tick, to nothing within a second.
  e.Publish(0.0, 0.0);
  e.Ticks(5);  // a fifth of a second: 4 dB
  EXPECT_NEAR(e.meter->ShownDb(0), 14.0, 1e-9);
  EXPECT_NEAR(e.meter->ShownDb(1), 2.0, 1e-9);
  e.Ticks(IGraphics::kTicksPerSecond);
  EXPECT_EQ(e.meter->ShownDb(0), 0.0);
  EXPECT_EQ(e.meter->ShownDb(1), 0.0);

  // A smaller reduction during the fall does not cut it short; a deeper one shows at once.
  e.Publish(20.0, 20.0);
  e.Ticks(1);
  e.Publish(19.5, 25.0);
  e.Ticks(1);
  EXPECT_NEAR(e.meter->ShownDb(0), 19.5, 1e-9);
  EXPECT_EQ(e.meter->ShownDb(1), GainReductionMeter::kRangeDb);  // beyond the scale: full
  e.Publish(HUGE_VAL, 1.0);                                      // a gain of 0
  e.Ticks(1);
  EXPECT_EQ(e.meter->ShownDb(0), GainReductionMeter::kRangeDb);
}

TEST(GainReductionMeter, ShowsTheCompressorsMeasurementOfASteadySine) {
  // 12 dB over a -30 dB threshold at ratio 4: 9 dB, to within one pixel of the bar (0.4 dB).
  Editor e;
  for (int p : {ParamThresholdCh1, ParamThresholdCh2}) e.Set(p, -30.0);
  for (int p : {ParamRatioCh1, ParamRatioCh2}) e.Set(p, 4.0);
  for (int p : {ParamSoftnessCh1, ParamSoftnessCh2}) e.Set(p, -4.0);
  for (int p : {ParamReleaseCh1, ParamReleaseCh2}) e.Set(p, 100.0);
  const double amplitude = std::sqrt(2.0) * std::pow(10.0, -18.0 / 20.0);
  std::vector<double> in(512), outL(512), outR(512);
  int64_t t = 0;
  for (int block = 0; block < 90; ++block) {
    for (double& v : in)
      v = amplitude * std::sin(2.0 * M_PI * 3000.0 * static_cast<double>(t++) / 44100.0);
    double* ins[2] = {in.data(), in.data()};
    double* outs[2] = {outL.data(), outR.data()};
    e.plug.ProcessBlock(ins, outs, 512);
    e.Ticks(1);
  }
  const double pixel = GainReductionMeter::kRangeDb / GainReductionMeter::BarArea(0).Width();
  EXPECT_NEAR(e.meter->ShownDb(0), 9.0, pixel);
  EXPECT_NEAR(e.meter->ShownDb(1), 9.0, pixel);
  EXPECT_EQ(LitColumns(e.g->GetCanvas(), 0), 22);  // 9 / 24 of 60 columns, the 23rd in part
}

struct PixelCase {
  const char* what;
  double db1, db2;
  bool ms, ch1, ch2;
  int lit1, lit2;
};

TEST(GainReductionMeter, DrawsInsideItsAreaOnlyAndLeavesTodaysEditorAsItWas) {
  const PixelCase cases[] = {
      {"nothing", 0, 0, false, true, true, 0, 0},
      {"full scale", 24, 30, false, true, true, 60, 60},
      {"half and quarter", 12, 6, false, true, true, 30, 15},
      {"middle/side", 9, 3, true, true, true, 22, 7},
      {"channel 2 off", 9, 0, false, true, false, 22, 0},
  };
  Canvas nothing(1, 1), middleSideOff(1, 1);
  for (const PixelCase& c : cases) {
    SCOPED_TRACE(c.what);
    Editor e;
    e.Set(ParamMiddleSide, c.ms ? 1.0 : 0.0);
    e.Set(ParamEnableCh1, c.ch1 ? 1.0 : 0.0);
    e.Set(ParamEnableCh2, c.ch2 ? 1.0 : 0.0);
    e.meter->SetShownDb(0, c.db1);
    e.meter->SetShownDb(1, c.db2);
    e.g->DrawAll();
    const Canvas& shown = e.g->GetCanvas();
    EXPECT_EQ(ChangedOutsideTheMeter(shown), 0);
    EXPECT_EQ(LitColumns(shown, 0), c.lit1);
    EXPECT_EQ(LitColumns(shown, 1), c.lit2);
    if (c.db1 == 0 && c.db2 == 0) nothing = shown;
    if (!c.ms) middleSideOff = shown;
  }

  // The channel names change with middle/side; a disabled channel's trough and name are paler.
  Editor e;
  e.Set(ParamMiddleSide, 1.0);
  e.Set(ParamEnableCh2, 0.0);
  e.g->DrawAll();
  const Canvas& ms = e.g->GetCanvas();
  const Rect bar1 = GainReductionMeter::BarArea(0), bar2 = GainReductionMeter::BarArea(1);
  int namesDiffer = 0;
  for (int y = bar1.top - 1; y < bar2.bottom; ++y)
    for (int x = GainReductionMeter::kArea.left; x < bar1.left; ++x)
      namesDiffer += ms.Pixel(x, y) != nothing.Pixel(x, y);
  EXPECT_GT(namesDiffer, 20);
  const int y2 = (bar2.top + bar2.bottom) / 2;
  EXPECT_GT(Canvas::Green(Pixel(ms, bar2.left + 5, y2)),
            Canvas::Green(Pixel(nothing, bar2.left + 5, y2)));
  EXPECT_EQ(Pixel(ms, bar1.left + 5, (bar1.top + bar1.bottom) / 2),
            Pixel(nothing, bar1.left + 5, (bar1.top + bar1.bottom) / 2));
}

TEST(GainReductionMeter, TicksRedrawItOnlyWhileWhatItShowsChanges) {
  Editor e;
  e.g->DrawAll();
  e.Ticks(2);
  EXPECT_FALSE(e.g->Tick().HasArea());  // nothing measured, nothing to draw
  e.Publish(10.0, 0.0);
  EXPECT_EQ(e.g->Tick(), GainReductionMeter::kArea);
  e.Publish(0.0, 0.0);
  EXPECT_EQ(e.g->Tick(), GainReductionMeter::kArea);  // falling
  e.Ticks(IGraphics::kTicksPerSecond);
  EXPECT_FALSE(e.g->Tick().HasArea());
  e.Set(ParamEnableCh1, 0.0);  // the greying shows without any measurement
  EXPECT_TRUE(e.g->Tick().HasArea());
}

}  // namespace
