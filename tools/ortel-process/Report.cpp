/*
 * Runs a second compressor beside the module on the same blocks, to check the module's output and
 * to measure levels and gain reduction for the report picture. Both AddBlock overloads lead to
 * Record, which processes the block with the twin, compares the outputs and adds to mWindows;
 * Picture passes these and the twin's settings to DrawReport. Blocks must come in file order
 * without gaps, because the twin's inner state and mFrames carry over from one to the next.
 * StaticCurveOutputDb is independent of the recorder and sends made-up steady levels through the
 * gain filter alone.
 */
#include "Report.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "dsp/GainCompressorFilter.h"
#include "dsp/InPointerFilter.h"
#include "dsp/OutPointerFilter.h"
#include "dsp/PipelineGlobalSinkFilter.h"
#include "plugin/OrtelStereoCompressor.h"

namespace {

// Short-term levels: 50 ms stretches, fine enough to show a compressor's attack and release.
constexpr double kWindowSeconds = 0.05;

}  // namespace

// The lower limit of 1 frame keeps Record from dividing by zero at very low rates; 44100 Hz gives
// 2205 frames.
ReportRecorder::ReportRecorder(const std::vector<uint8_t>& state, int precision, double sampleRate,
                               int maxBlock)
    : mTwin(std::make_unique<OrtelStereoCompressor>()),
      mRate(sampleRate),
      mWindowFrames(std::max<int64_t>(1, std::llround(sampleRate * kWindowSeconds))) {
  mTwin->Initialize();
  mTwin->SetupProcessing(precision, sampleRate, maxBlock);
  ByteVectorSource source(state);
  if (!mTwin->LoadState(source)) mMatches = false;
  mTwin->SetActive(true);
  // Record writes a whole block into these, so no block may be longer than maxBlock.
  for (int c = 0; c < 2; ++c) {
    mScratch32[c].resize(static_cast<size_t>(maxBlock));
    mScratch64[c].resize(static_cast<size_t>(maxBlock));
  }
}

// Defined here because the unique_ptr can only delete a complete type, and the header just
// declares it.
ReportRecorder::~ReportRecorder() = default;

void ReportRecorder::AddBlock(const float* const* in, const float* const* out, int n) {
  Record(in, out, n, mScratch32);
}

void ReportRecorder::AddBlock(const double* const* in, const double* const* out, int n) {
  Record(in, out, n, mScratch64);
}

template <class T>
void ReportRecorder::Record(const T* const* in, const T* const* out, int n,
                            std::vector<T> (&scratch)[2]) {
  T* twinOut[2] = {scratch[0].data(), scratch[1].data()};
  HostBlock block;
  block.numSamples = n;
  block.numInputs = 2;
  block.numOutputs = 2;
  if constexpr (std::is_same_v<T, double>) {
    block.doublePrecision = true;
    block.in64 = in;
    block.out64 = twinOut;
  } else {
    block.in32 = in;
    block.out32 = twinOut;
  }
  // The call stands left of && so that it runs even after a mismatch; otherwise the twin would
  // miss blocks and its reduction would stop following the signal.
  mMatches = mTwin->ProcessHostBlock(block) && mMatches;
  // A NaN in the input may come out as NaN from both.
  const auto same = [](T a, T b) { return a == b || (std::isnan(a) && std::isnan(b)); };
  for (int c = 0; c < 2; ++c)
    mMatches = mMatches && std::equal(twinOut[c], twinOut[c] + n, out[c], same);
  const double reduction[2] = {mTwin->GetGainReductionDb(0), mTwin->GetGainReductionDb(1)};
  for (int i = 0; i < n; ++i) {
    // With 2205-frame stretches, a block of 1024 starting at frame 2048 puts 157 frames in stretch
    // 0 and 867 in stretch 1.
    const auto w = static_cast<size_t>((mFrames + i) / mWindowFrames);
    if (w >= mWindows.size()) mWindows.resize(w + 1);
    Window& win = mWindows[w];
    // A block's reduction belongs to every stretch it overlaps.
    for (int c = 0; c < 2; ++c) win.reductionDb[c] = std::max(win.reductionDb[c], reduction[c]);
    for (int c = 0; c < 2; ++c) {
      const double x = in[c][i], y = out[c][i];
      if (std::isfinite(x)) {
        win.inPeak = std::max(win.inPeak, std::fabs(x));
        win.inSquares += x * x;
      } else {
        ++win.inNonFinite;
      }
      if (std::isfinite(y)) {
        win.outPeak = std::max(win.outPeak, std::fabs(y));
        win.outSquares += y * y;
      } else {
        ++win.outNonFinite;
      }
    }
    ++win.frames;
  }
  mFrames += n;
}

std::vector<uint8_t> ReportRecorder::Picture(const std::string& title) const {
  ReportData data;
  data.title = title;
  data.sampleRate = mRate;
  data.windowFrames = mWindowFrames;
  data.windows = &mWindows;
  const auto P = [this](int idx) { return mTwin->GetParamValue(idx); };
  const bool linked = P(ParamLinkChannels) >= 0.5;
  for (int c = 0; c < 2; ++c) {
    // While linked, channel 1's settings and make-up govern both channels.
    const int o = c == 1 && !linked ? ParamAttackCh2 - ParamAttackCh1 : 0;
    // The offset o relies on each of these ids lying as far from its channel 2 counterpart as the
    // attack ids do. The enable switch is read by its own id, so channel 2 keeps it while linked.
    data.curves[c] = ReportRecorder::Curve{P(ParamThresholdCh1 + o), P(ParamRatioCh1 + o),
                                           P(ParamSoftnessCh1 + o), P(ParamMakeupGainCh1 + o),
                                           P(c == 0 ? ParamEnableCh1 : ParamEnableCh2) >= 0.5};
  }
  data.linked = linked;
  data.middleSide = P(ParamMiddleSide) >= 0.5;
  data.bypassed = mTwin->IsBypassed();
  data.twinMatches = mMatches;
  return DrawReport(data);
}

std::vector<double> StaticCurveOutputDb(const ReportRecorder::Curve& curve,
                                        const std::vector<double>& inputDb) {
  // The compressor's gain filter on a steady power at each level, set as the plug-in sets it.
  const auto n = static_cast<int64_t>(inputDb.size());
  std::vector<double> power(inputDb.size()), gain(inputDb.size());
  for (size_t i = 0; i < inputDb.size(); ++i) power[i] = std::pow(10.0, inputDb[i] / 10.0);
  Ortel::InPointerFilter source(power.data(), 1, n, false);
  Ortel::GainCompressorFilter computer(1);
  Ortel::OutPointerFilter sink(gain.data(), 1, n, false);
  Ortel::PipelineGlobalSinkFilter pipeline;
  for (Ortel::BaseFilter* f :
       std::initializer_list<Ortel::BaseFilter*>{&source, &computer, &sink, &pipeline}) {
    f->set_input_sampling_rate(48000);
    f->set_output_sampling_rate(48000);
  }
  // The threshold is a power like the input, so -20 dB becomes 0.01; softness is a plain exponent
  // of ten.
  computer.set_threshold_factor(std::pow(10.0, curve.thresholdDb / 10.0));
  computer.set_ratio_factor(curve.ratio);
  computer.set_softness_factor(std::pow(10.0, curve.softness));
  computer.set_input_port(0, &source, 0);
  sink.set_input_port(0, &computer, 0);
  pipeline.add_filter(&sink);
  pipeline.process(n);
  std::vector<double> out(inputDb.size());
  // The gain is an amplitude factor, hence 20: at -10 dB with gain 0.5 and 3 dB make-up the output
  // is -13.02 dB.
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = curve.enabled ? inputDb[i] + 20.0 * std::log10(gain[i]) + curve.makeupDb : inputDb[i];
  return out;
}
