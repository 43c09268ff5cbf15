// The framework's own share of a host block: 32-bit to 64-bit conversion, parameter delivery and
// the conversion back, around the default pass-through ProcessBlock. The compressor's figures
// are read against this floor.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/plugin/BlockBench.h"
#include "framework/IPlugAdapterCore.h"

namespace {

constexpr int kBlock = 512;
constexpr double kRate = 48000.0;

class PassThrough : public IPlugAdapterCore {
public:
  PassThrough()
      : IPlugAdapterCore(IPlugConfig{1, 1, "2-2", 0, "bench", "bench", "bench", 1, 0, 0}) {
    DefineContinuousParameter("Gain", 0.0, -10.0, 10.0, 0.1, "dB");
    StoreDefaultPreset();
  }
};

void BM_FrameworkBlockPath(benchmark::State& state) {
  PassThrough plug;
  plug.Initialize();
  plug.SetupProcessing(32, kRate, kBlock);
  std::vector<float> inL(kBlock, 0.25f), inR(kBlock, -0.25f), outL(kBlock), outR(kBlock);
  const float* in[2] = {inL.data(), inR.data()};
  float* out[2] = {outL.data(), outR.data()};
  ParamChange change{0, 0.5};
  const HostBlock block = StereoBlock32(kBlock, in, out, &change);
  for (auto _ : state) {
    plug.ProcessHostBlock(block);
    benchmark::DoNotOptimize(outL.data());
    benchmark::ClobberMemory();
  }
  SetBlockCounters(state, kBlock, kRate);
}
BENCHMARK(BM_FrameworkBlockPath);

}  // namespace
