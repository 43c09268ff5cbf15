// The published gain reduction on signals whose reduction is known from the gain curve.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "tests/plugin/PluginHarness.h"

namespace {

// A sine whose power sits `overDb` above a threshold of -30 dB on both channels.
StereoSignal Sine(int64_t n, double overDb, double rate) {
  const double amplitude = std::sqrt(2.0) * std::pow(10.0, (-30.0 + overDb) / 20.0);
  StereoSignal s{std::vector<double>(static_cast<size_t>(n)),
                 std::vector<double>(static_cast<size_t>(n))};
  for (int64_t i = 0; i < n; ++i) {
    const double v = amplitude * std::sin(2.0 * std::numbers::pi * 3000.0 * i / rate);
    s.left[static_cast<size_t>(i)] = v;
    s.right[static_cast<size_t>(i)] = v;
  }
  return s;
}

struct SteadyCase {
  double overDb, ratio, expectedDb;
};

TEST(GainReduction, SteadySineSettlesAtTheCurvesReduction) {
  // Above the knee the curve gives over * (1 - 1 / ratio) dB; below the threshold nothing.
  const SteadyCase cases[] = {
      {12.0, 4.0, 9.0}, {20.0, 2.0, 10.0}, {6.0, 100.0, 5.94}, {-10.0, 4.0, 0.0}};
  for (const SteadyCase& c : cases) {
    OrtelStereoCompressor plug;
    plug.Initialize();
    plug.SetSampleRate(48000.0);
    plug.OnReset();
    for (int idx : {ParamThresholdCh1, ParamThresholdCh2}) SetParam(plug, idx, -30.0);
    for (int idx : {ParamRatioCh1, ParamRatioCh2}) SetParam(plug, idx, c.ratio);
    for (int idx : {ParamSoftnessCh1, ParamSoftnessCh2}) SetParam(plug, idx, -4.0);
    SetParam(plug, ParamReleaseCh1, 100.0);  // smooths the detector's ripple
    SetParam(plug, ParamReleaseCh2, 100.0);
    const StereoSignal sine = Sine(48000, c.overDb, 48000.0);
    for (int64_t at = 0; at + 512 <= 48000; at += 512) RunBlock(plug, sine, at, 512);
    EXPECT_NEAR(plug.GetGainReductionDb(0), c.expectedDb, 0.1) << c.overDb << " dB over";
    EXPECT_NEAR(plug.GetGainReductionDb(1), c.expectedDb, 0.1) << c.overDb << " dB over";
  }
}

TEST(GainReduction, MiddleSideMeasuresMiddleAndSide) {
  // Equal channels are all middle: the side channel sees silence and is not reduced.
  OrtelStereoCompressor plug;
  plug.Initialize();
  SetParam(plug, ParamMiddleSide, 1.0);
  for (int idx : {ParamThresholdCh1, ParamThresholdCh2}) SetParam(plug, idx, -30.0);
  const StereoSignal sine = Sine(8192, 12.0, 44100.0);
  for (int64_t at = 0; at + 512 <= 8192; at += 512) RunBlock(plug, sine, at, 512);
  EXPECT_GT(plug.GetGainReductionDb(0), 3.0);
  EXPECT_NEAR(plug.GetGainReductionDb(1), 0.0, 1e-3);  // what is left of the smoother's start
}

}  // namespace
