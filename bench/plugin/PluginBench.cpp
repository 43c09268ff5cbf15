// The compressor as a host drives it: one 512-sample stereo block at 48 kHz through the adapter
// (32-bit in, widening, one automation point, the graph, narrowing back), and the cost of single
// parameter changes, which may run on the audio thread when the host automates them, and the
// gain-reduction measurement that is part of every block.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/plugin/BlockBench.h"
#include "plugin/OrtelStereoCompressor.h"

namespace {

constexpr int kBlock = 512;
constexpr double kRate = 48000.0;

void Prepare(OrtelStereoCompressor& plug) {
  plug.Initialize();
  plug.SetupProcessing(32, kRate, kBlock);
  plug.SetNormalized(ParamThresholdCh1, 0.6);
  plug.SetNormalized(ParamThresholdCh2, 0.6);
  plug.SetNormalized(ParamRatioCh1, 0.3);
  for (int i = 0; i < ParamCount; ++i) plug.OnParameterChange(i);
}

// One 32-bit stereo block of two sines, and room for the output.
struct SineBlock {
  std::vector<float> inL = std::vector<float>(kBlock), inR = std::vector<float>(kBlock);
  std::vector<float> outL = std::vector<float>(kBlock), outR = std::vector<float>(kBlock);
  const float* in[2] = {inL.data(), inR.data()};
  float* out[2] = {outL.data(), outR.data()};

  SineBlock(const SineBlock&) = delete;  // the pointers lead into this object's own vectors
  SineBlock() {
    for (int i = 0; i < kBlock; ++i) {
      inL[i] = static_cast<float>(0.8 * std::sin(0.031 * i));
      inR[i] = static_cast<float>(0.5 * std::sin(0.017 * i + 1.0));
    }
  }
};

void BM_PluginBlockPath(benchmark::State& state) {
  OrtelStereoCompressor plug;
  Prepare(plug);
  if (state.range(0))
    plug.SetNormalized(ParamMiddleSide, 1.0), plug.OnParameterChange(ParamMiddleSide);
  SineBlock audio;
  ParamChange change{ParamDryWet, 0.9};
  const HostBlock block = StereoBlock32(kBlock, audio.in, audio.out, &change);
  for (auto _ : state) {
    change.value = change.value == 0.9 ? 0.91 : 0.9;
    plug.ProcessHostBlock(block);
    benchmark::DoNotOptimize(audio.outL.data());
    benchmark::ClobberMemory();
  }
  SetBlockCounters(state, kBlock, kRate);
}
BENCHMARK(BM_PluginBlockPath)->ArgName("middleSide")->Arg(0)->Arg(1);

// Publishing the gain-reduction measurement, as the block path does after each graph pass (the
// smoothers find each block's lowest gain as they compute it; readers take the logarithm).
class MeasuredCompressor : public OrtelStereoCompressor {
public:
  using OrtelStereoCompressor::PublishGainReduction;
};

void BM_GainReductionMeasurement(benchmark::State& state) {
  MeasuredCompressor plug;
  Prepare(plug);
  SineBlock audio;
  ParamChange change{ParamDryWet, 0.9};
  plug.ProcessHostBlock(StereoBlock32(kBlock, audio.in, audio.out, &change));
  for (auto _ : state) {
    plug.PublishGainReduction(kBlock);
    benchmark::ClobberMemory();
  }
  SetBlockCounters(state, kBlock, kRate);
}
BENCHMARK(BM_GainReductionMeasurement);

// One delivered change: store, then OnParameterChange, alternating between two values.
void ParameterChange(benchmark::State& state, int idx, double a, double b) {
  OrtelStereoCompressor plug;
  Prepare(plug);
  IParam* param = plug.GetParam(idx);
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    param->Set(flip ? a : b);
    plug.OnParameterChange(idx);
  }
}

void BM_ParameterChangeThreshold(benchmark::State& state) {
  ParameterChange(state, ParamThresholdCh1, -20.0, -21.0);
}
void BM_ParameterChangeRatio(benchmark::State& state) {
  ParameterChange(state, ParamRatioCh1, 4.0, 5.0);
}
void BM_ParameterChangeSwitch(benchmark::State& state) {
  ParameterChange(state, ParamMiddleSide, 1.0, 0.0);
}
BENCHMARK(BM_ParameterChangeThreshold);
BENCHMARK(BM_ParameterChangeRatio)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParameterChangeSwitch);

}  // namespace
