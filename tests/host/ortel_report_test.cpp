// The measurements behind ortel-process --report: the twin's gain reduction per stretch of the
// file, its check against the module's output, and the static curve.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "plugin/OrtelStereoCompressor.h"
#include "tests/framework/MemoryStreams.h"
#include "tools/ortel-process/Report.h"

namespace {

// Stands in for the module: the plug-in class behind the same host-block calls.
struct Module {
  OrtelStereoCompressor plug;
  Module() {
    plug.Initialize();
    plug.SetupProcessing(64, 48000.0, 512);
    for (int idx : {ParamThresholdCh1, ParamThresholdCh2}) Set(idx, -30.0);
    for (int idx : {ParamRatioCh1, ParamRatioCh2}) Set(idx, 4.0);
    for (int idx : {ParamSoftnessCh1, ParamSoftnessCh2}) Set(idx, -4.0);
    for (int idx : {ParamReleaseCh1, ParamReleaseCh2}) Set(idx, 100.0);
    plug.SetActive(true);
  }
  void Set(int idx, double v) {
    plug.GetParam(idx)->Set(v);
    plug.OnParameterChange(idx);
  }
  std::vector<uint8_t> State() {
    MemorySink sink;
    plug.SaveState(sink);
    return sink.bytes;
  }
  void Process(const double* const* in, double* const* out, int n) {
    HostBlock block;
    block.numSamples = n;
    block.doublePrecision = true;
    block.numInputs = 2;
    block.in64 = in;
    block.numOutputs = 2;
    block.out64 = out;
    plug.ProcessHostBlock(block);
  }
};

TEST(Report, TwinMeasuresWhatTheModulesMeterShowsAndNoticesADifferentModule) {
  Module module;
  ReportRecorder report(module.State(), 64, 48000.0, 512);
  // A sine 12 dB over the threshold on the left, silence on the right: 9 dB and none.
  const double amplitude = std::sqrt(2.0) * std::pow(10.0, -18.0 / 20.0);
  std::vector<double> left(512), right(512, 0.0), outL(512), outR(512);
  int64_t t = 0;
  for (int block = 0; block < 94; ++block) {  // one second
    for (double& v : left) v = amplitude * std::sin(2.0 * M_PI * 3000.0 * t++ / 48000.0);
    const double* in[2] = {left.data(), right.data()};
    double* out[2] = {outL.data(), outR.data()};
    module.Process(in, out, 512);
    const double* outs[2] = {outL.data(), outR.data()};
    report.AddBlock(in, outs, 512);
    // Each stretch holds the deepest of the blocks that reach into it.
    EXPECT_GE(report.Windows()[static_cast<size_t>((t - 1) / 2400)].reductionDb[0],
              module.plug.GetGainReductionDb(0));
  }
  EXPECT_TRUE(report.TwinMatchesModule());
  ASSERT_EQ(report.Windows().size(), 21u);  // 20 whole stretches of 50 ms and the start of one
  const ReportRecorder::Window& last = report.Windows()[19];
  EXPECT_NEAR(last.reductionDb[0], 9.0, 0.1);
  EXPECT_NEAR(last.reductionDb[1], 0.0, 1e-3);
  EXPECT_EQ(last.frames, 2400);
  EXPECT_NEAR(20 * std::log10(last.inPeak), -18.0 + 3.0103, 0.01);

  // A module that answers otherwise is noticed.
  outL[7] += 1e-9;
  const double* in[2] = {left.data(), right.data()};
  const double* outs[2] = {outL.data(), outR.data()};
  report.AddBlock(in, outs, 512);
  EXPECT_FALSE(report.TwinMatchesModule());
}

// NaN and infinite samples are counted apart; the levels are those of the finite ones, which the
// picture's scales come from.
TEST(Report, NonFiniteSamplesAreCountedAndLeftOutOfTheLevels) {
  Module module;
  ReportRecorder report(module.State(), 64, 48000.0, 512);
  std::vector<double> left(512, 0.5), right(512, 0.5), outL(512), outR(512);
  left[3] = INFINITY;
  right[4] = NAN;
  left[5] = 1e200;  // finite, but its square is not
  const double* in[2] = {left.data(), right.data()};
  double* out[2] = {outL.data(), outR.data()};
  module.Process(in, out, 512);
  const double* outs[2] = {outL.data(), outR.data()};
  report.AddBlock(in, outs, 512);
  ASSERT_EQ(report.Windows().size(), 1u);
  const ReportRecorder::Window& w = report.Windows()[0];
  EXPECT_EQ(w.inNonFinite, 2);
  EXPECT_EQ(w.inPeak, 1e200);
  int64_t outNonFinite = 0;
  for (const auto* channel : {&outL, &outR})
    for (double v : *channel) outNonFinite += std::isfinite(v) ? 0 : 1;
  EXPECT_EQ(w.outNonFinite, outNonFinite);
  EXPECT_TRUE(std::isfinite(w.outPeak));
}

struct CurveCase {
  double inDb, expectedDb;
};

TEST(Report, StaticCurveIsTheGainStagesAtTheSettings) {
  // Threshold -30 dB, ratio 4, nearly hard knee, 3 dB make-up.
  const ReportRecorder::Curve curve{-30.0, 4.0, -4.0, 3.0, true};
  const CurveCase cases[] = {{-50.0, -47.0}, {-42.0, -39.0}, {-18.0, -24.0}, {-6.0, -21.0}};
  std::vector<double> in;
  for (const CurveCase& c : cases) in.push_back(c.inDb);
  const std::vector<double> out = StaticCurveOutputDb(curve, in);
  for (size_t i = 0; i < in.size(); ++i) EXPECT_NEAR(out[i], cases[i].expectedDb, 0.05) << in[i];
  ReportRecorder::Curve off = curve;
  off.enabled = false;
  EXPECT_EQ(StaticCurveOutputDb(off, in), in);
}

}  // namespace
