// The editor's drawing at the content scales a high-density screen asks for: a full redraw (a
// new scale, an exposed window) and the meter's redraw that every tick makes while it moves.
#include <benchmark/benchmark.h>

#include "framework/graphics/IGraphics.h"
#include "plugin/OrtelStereoCompressor.h"

namespace {

double ScaleOf(const benchmark::State& state) {
  return static_cast<double>(state.range(0)) / 100.0;
}

void BM_EditorFullDraw(benchmark::State& state) {
  OrtelStereoCompressor plug;
  plug.Initialize();
  IGraphics* g = GetEditor(plug);
  g->SetScale(ScaleOf(state));
  const IGraphics::ScopedView view(*g);
  for (auto _ : state) {
    g->DrawAll();
    benchmark::ClobberMemory();
  }
  state.counters["pixels"] = static_cast<double>(g->Width()) * g->Height();
}
BENCHMARK(BM_EditorFullDraw)
    ->ArgName("scalePercent")
    ->Arg(100)
    ->Arg(150)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond);

// One tick of a moving meter: the measurement changes every tick, so its area is redrawn.
void BM_EditorMeterTick(benchmark::State& state) {
  OrtelStereoCompressor plug;
  plug.Initialize();
  IGraphics* g = GetEditor(plug);
  g->SetScale(ScaleOf(state));
  const IGraphics::ScopedView view(*g);
  g->DrawAll();
  double db = 0.0;
  for (auto _ : state) {
    db = db >= 20.0 ? 1.0 : db + 1.0;
    plug.PublishGainReductionDb(0, db);
    plug.PublishGainReductionDb(1, db / 2);
    benchmark::DoNotOptimize(g->Tick());
  }
}
BENCHMARK(BM_EditorMeterTick)
    ->ArgName("scalePercent")
    ->Arg(100)
    ->Arg(150)
    ->Arg(200)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
