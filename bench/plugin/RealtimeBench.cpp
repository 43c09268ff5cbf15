// What the audio thread pays for parameter changes and what it waits for: the processing call
// with and without a Ratio change on both channels, the instance lock's hold time for a state
// restore and an editor drag, and the worst call while another thread does both. Run these on
// an otherwise idle core; the worst-case figures are only as quiet as the machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "bench/plugin/BlockBench.h"
#include "bench/plugin/PeerSettings.h"
#include "plugin/OrtelStereoCompressor.h"

namespace {

constexpr double kRate = 48000.0;

void Prepare(OrtelStereoCompressor& plug, int maxBlock) {
  PrepareWithPeerSettings(plug, maxBlock, kRate);
}

// Noise-like program material at about -12 dBFS, long enough that blocks do not repeat soon.
struct Material {
  std::vector<float> left, right;
  explicit Material(size_t frames) : left(frames), right(frames) {
    uint32_t s = 2463534242u;
    for (size_t i = 0; i < frames; ++i) {
      s ^= s << 13, s ^= s >> 17, s ^= s << 5;
      const double noise = static_cast<double>(s) / 4294967296.0 - 0.5;
      const double env = 0.3 + 0.25 * std::sin(static_cast<double>(i) * 0.0002);
      left[i] = static_cast<float>(env * (noise + 0.4 * std::sin(static_cast<double>(i) * 0.03)));
      right[i] = static_cast<float>(0.8 * left[i] + 0.2 * env * noise);
    }
  }
};

const Material& SharedMaterial() {
  static const Material m(1 << 20);
  return m;
}

// Streams the material through one instance block by block.
class Player {
public:
  Player(OrtelStereoCompressor& plug, int frames)
      : mPlug(plug),
        mFrames(frames),
        mOutL(static_cast<size_t>(frames)),
        mOutR(static_cast<size_t>(frames)) {}

  bool Block(const ParamChange* changes, int numChanges) {
    const Material& m = SharedMaterial();
    if (mOffset + static_cast<size_t>(mFrames) > m.left.size()) mOffset = 0;
    const float* in[2] = {m.left.data() + mOffset, m.right.data() + mOffset};
    float* out[2] = {mOutL.data(), mOutR.data()};
    HostBlock block = StereoBlock32(mFrames, in, out, changes);
    block.numChanges = numChanges;
    mOffset += static_cast<size_t>(mFrames);
    const bool ok = mPlug.ProcessHostBlock(block);
    benchmark::DoNotOptimize(mOutL.data());
    benchmark::ClobberMemory();
    return ok;
  }

private:
  OrtelStereoCompressor& mPlug;
  int mFrames;
  std::vector<float> mOutL, mOutR;
  size_t mOffset = 0;
};

// Two normalised Ratio values (about 1.3 and 1.6 on the parameter's curve).
constexpr double kRatioA = 3.0 / 99.0;
constexpr double kRatioB = 4.0 / 99.0;

// One processing call; with argument 1 it carries a Ratio change on both channels, each call
// a new curve, so every call finds both tables stale.
void BM_ProcessCall(benchmark::State& state) {
  const int frames = static_cast<int>(state.range(0));
  const bool ratioChange = state.range(1) != 0;
  OrtelStereoCompressor plug;
  Prepare(plug, frames);
  Player player(plug, frames);
  ParamChange changes[2] = {{ParamRatioCh1, kRatioA}, {ParamRatioCh2, kRatioA}};
  for (int i = 0; i < 2000; ++i) player.Block(nullptr, 0);  // tables complete, envelopes settled
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    changes[0].value = changes[1].value = flip ? kRatioB : kRatioA;
    player.Block(changes, ratioChange ? 2 : 0);
  }
  SetBlockCounters(state, frames, kRate);
}
BENCHMARK(BM_ProcessCall)
    ->ArgNames({"frames", "ratioChange"})
    ->ArgsProduct({{64, 512, 4096}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// A fixed amount of work for instruction counts: 1000 processing calls of 32-bit host blocks
// after a warm-up, no changes. Under callgrind collect around the processing call only, for example
//   valgrind --tool=callgrind --collect-atstart=no
//     --toggle-collect='IPlugAdapterCore::ProcessHostBlock*' ortel-bench
//     --benchmark_filter=BM_WholePathFixed/512
// and divide the collected count by 1000 * frames for instructions per stereo frame.
void BM_WholePathFixed(benchmark::State& state) {
  const int frames = static_cast<int>(state.range(0));
  OrtelStereoCompressor plug;
  Prepare(plug, frames);
  // The warm-up (complete tables, settled envelopes) goes around the host-block entry, so
  // that collecting around it counts the measured calls only.
  std::vector<double> in(static_cast<size_t>(frames), 0.25), out(static_cast<size_t>(frames));
  double* ins[2] = {in.data(), in.data()};
  double* outs[2] = {out.data(), out.data()};
  for (int i = 0; i < 3000; ++i) plug.ProcessBlock(ins, outs, frames);
  Player player(plug, frames);
  for (auto _ : state) player.Block(nullptr, 0);
  SetBlockCounters(state, frames, kRate);
}
BENCHMARK(BM_WholePathFixed)->Arg(64)->Arg(512)->Arg(4096)->Iterations(1000);

// Two saved states that differ in every Ratio and Softness value.
std::vector<std::vector<uint8_t>> TwoStates(OrtelStereoCompressor& plug) {
  std::vector<std::vector<uint8_t>> states;
  for (double v : {0.2, 0.6}) {
    for (int idx : {ParamRatioCh1, ParamSoftnessCh1, ParamRatioCh2, ParamSoftnessCh2})
      plug.GetParam(idx)->SetNormalized(v);
    ByteVectorSink sink;
    plug.SaveState(sink);
    states.push_back(sink.bytes);
  }
  return states;
}

// A whole state restore, which holds the instance lock from start to end.
void BM_StateRestore(benchmark::State& state) {
  OrtelStereoCompressor plug;
  Prepare(plug, 512);
  const auto states = TwoStates(plug);
  size_t k = 0;
  for (auto _ : state) {
    ByteVectorSource source(states[k]);
    k ^= 1;
    plug.LoadState(source);
  }
}
BENCHMARK(BM_StateRestore)->Unit(benchmark::kMicrosecond);

// One step of an editor drag of the Ratio knob: store, tell the host, retune, under the lock.
void BM_EditorRatioDrag(benchmark::State& state) {
  OrtelStereoCompressor plug;
  Prepare(plug, 512);
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    plug.SetParameterFromGUI(ParamRatioCh1, flip ? kRatioB : kRatioA);
  }
}
BENCHMARK(BM_EditorRatioDrag)->Unit(benchmark::kMicrosecond);

// Argument seconds of 64-frame blocks (paced at twice real time) while another thread drags
// Ratio and Softness through the editor path and restores states with other curves; reports
// the median, 99.9th percentile and worst processing call, the calls longer than a block lasts
// (late), and the longest editor-drag step and state restore as the editor thread sees them
// (which includes waiting for the lock while a block runs).
void BM_WorstCallUnderEditorAndRestores(benchmark::State& state) {
  constexpr int kFrames = 64;
  const double seconds = static_cast<double>(state.range(0));
  SharedMaterial();  // built once, outside the timed calls
  for (auto _ : state) {
    OrtelStereoCompressor plug;
    Prepare(plug, kFrames);
    const auto states = TwoStates(plug);
    Player player(plug, kFrames);
    std::atomic<bool> stop{false};
    // The editor thread's own calls, each of which holds the instance lock throughout.
    double dragWorstUs = 0.0, restoreWorstUs = 0.0;
    const auto timed = [](double& worst, const auto& call) {
      const auto t0 = std::chrono::steady_clock::now();
      call();
      const auto t1 = std::chrono::steady_clock::now();
      worst = std::max(worst, std::chrono::duration<double, std::micro>(t1 - t0).count());
    };
    std::thread editor([&] {
      size_t k = 0;
      double v = 0.0;
      while (!stop.load(std::memory_order_relaxed)) {
        v = v >= 1.0 ? 0.0 : v + 0.01;
        timed(dragWorstUs, [&] { plug.SetParameterFromGUI(ParamRatioCh1, v); });
        timed(dragWorstUs, [&] { plug.SetParameterFromGUI(ParamSoftnessCh2, 1.0 - v); });
        if (static_cast<int>(v * 100) % 10 == 0) {
          ByteVectorSource source(states[k]);
          k ^= 1;
          timed(restoreWorstUs, [&] { plug.LoadState(source); });
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    const auto blockPeriod = std::chrono::duration<double>(kFrames / kRate / 2);
    const size_t blocks = static_cast<size_t>(seconds * kRate / kFrames);
    std::vector<double> us;
    us.reserve(blocks);
    auto next = std::chrono::steady_clock::now();
    for (size_t b = 0; b < blocks; ++b) {
      const auto t0 = std::chrono::steady_clock::now();
      player.Block(nullptr, 0);
      const auto t1 = std::chrono::steady_clock::now();
      us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
      next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(blockPeriod);
      std::this_thread::sleep_until(next);
    }
    stop = true;
    editor.join();
    std::sort(us.begin(), us.end());
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p999_us"] = us[static_cast<size_t>(static_cast<double>(us.size()) * 0.999)];
    state.counters["worst_us"] = us.back();
    state.counters["blocks"] = static_cast<double>(us.size());
    state.counters["late"] = static_cast<double>(
        us.end() - std::upper_bound(us.begin(), us.end(), 1e6 * kFrames / kRate));
    state.counters["drag_worst_us"] = dragWorstUs;
    state.counters["restore_worst_us"] = restoreWorstUs;
  }
}
BENCHMARK(BM_WorstCallUnderEditorAndRestores)
    ->ArgName("seconds")
    ->Arg(10)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
