// A session as a DAW runs it: N instances in one process, each with its own buffers, all N
// processed once per block one after another. Alone an instance runs from the first cache
// levels; in a session what one block touches decides, so the figure is per instance and frame
// as N grows. Also the resident memory each instance adds, right after creation and after a
// minute of audio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/plugin/BlockBench.h"
#include "bench/plugin/PeerSettings.h"
#include "plugin/OrtelStereoCompressor.h"

namespace {

constexpr double kRate = 48000.0;

// Pink-ish stereo noise (the channels 64 % correlated) at -12 dBFS RMS. Swept, its level ramps
// from -60 to +6 dBFS over the material, which spreads the gain curve's lookups over many
// entries; otherwise six 300 ms bursts 9 dB louder per minute.
struct Material {
  std::vector<float> left, right;
  Material(size_t frames, bool swept) : left(frames), right(frames) {
    uint32_t s = 2463534242u;
    const auto white = [&s] {
      s ^= s << 13, s ^= s >> 17, s ^= s << 5;
      return static_cast<double>(s) / 4294967296.0 - 0.5;
    };
    // Paul Kellet's economy pink filter, one per channel, and the common part.
    double b[3][3] = {};
    const auto pink = [&](double(&st)[3], double w) {
      st[0] = 0.99765 * st[0] + w * 0.0990460;
      st[1] = 0.96300 * st[1] + w * 0.2965164;
      st[2] = 0.57000 * st[2] + w * 1.0526913;
      return st[0] + st[1] + st[2] + w * 0.1848;
    };
    std::vector<double> l(frames), r(frames);
    double sum = 0;
    for (size_t i = 0; i < frames; ++i) {
      const double common = pink(b[0], white());
      l[i] = 0.8 * common + 0.6 * pink(b[1], white());
      r[i] = 0.8 * common + 0.6 * pink(b[2], white());
      sum += l[i] * l[i] + r[i] * r[i];
    }
    const double unit = 1 / std::sqrt(sum / (2.0 * static_cast<double>(frames)));
    for (size_t i = 0; i < frames; ++i) {
      const double t = static_cast<double>(i) / static_cast<double>(frames);
      double db = -12;
      if (swept) {
        db = -60 + 66 * t;
      } else {
        const double sixth = std::fmod(t * 6, 1.0) * static_cast<double>(frames) / 6;
        if (sixth < 0.3 * kRate) db += 9;
      }
      const double gain = unit * std::pow(10.0, db / 20);
      left[i] = static_cast<float>(gain * l[i]);
      right[i] = static_cast<float>(gain * r[i]);
    }
  }
};

const Material& Sweep() {
  static const Material m(static_cast<size_t>(10 * kRate), true);
  return m;
}

// N instances, each with its own input and output buffers, fed the same material.
class Session {
public:
  Session(int instances, int frames) : mFrames(static_cast<size_t>(frames)) {
    for (int i = 0; i < instances; ++i) {
      mPlugs.push_back(std::make_unique<OrtelStereoCompressor>());
      PrepareWithPeerSettings(*mPlugs.back(), frames, kRate);
      mBuffers.emplace_back(4 * mFrames);
    }
  }

  // Copies the next block of `m` into every instance's input (untimed), then times the round.
  double Round(const Material& m) {
    if (mOffset + mFrames > m.left.size()) mOffset = 0;
    for (std::vector<float>& b : mBuffers) {
      std::memcpy(b.data(), m.left.data() + mOffset, mFrames * sizeof(float));
      std::memcpy(b.data() + mFrames, m.right.data() + mOffset, mFrames * sizeof(float));
    }
    mOffset += mFrames;
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < mPlugs.size(); ++i) {
      float* b = mBuffers[i].data();
      const float* in[2] = {b, b + mFrames};
      float* out[2] = {b + 2 * mFrames, b + 3 * mFrames};
      mPlugs[i]->ProcessHostBlock(StereoBlock32(static_cast<int>(mFrames), in, out, nullptr));
    }
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

private:
  size_t mFrames;
  size_t mOffset = 0;
  std::vector<std::unique_ptr<OrtelStereoCompressor>> mPlugs;
  std::vector<std::vector<float>> mBuffers;  // left in, right in, left out, right out
};

// The processing call over N instances: time per stereo frame and instance.
void BM_SessionProcessCall(benchmark::State& state) {
  const int instances = static_cast<int>(state.range(0));
  const int frames = static_cast<int>(state.range(1));
  Session session(instances, frames);
  const Material& m = Sweep();
  // Warmed up through the whole sweep and at least 2048 blocks, so that the gain tables are
  // complete (their background completion takes at most 1024 blocks).
  const size_t warmUp = std::max<size_t>(m.left.size(), 2048 * static_cast<size_t>(frames));
  for (size_t done = 0; done < warmUp; done += static_cast<size_t>(frames)) session.Round(m);
  for (auto _ : state) state.SetIterationTime(session.Round(m));
  state.counters["time_per_frame"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * frames * instances,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SessionProcessCall)
    ->ArgNames({"instances", "frames"})
    ->ArgsProduct({{1, 32, 128, 256}, {64, 512}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// Resident set size of the process in bytes; 0 where the system does not tell.
double ResidentBytes() {
  double kb = 0;
  if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, f))
      if (std::sscanf(line, "VmRSS: %lf kB", &kb) == 1) break;
    std::fclose(f);
  }
  return kb * 1024;
}

// What each instance after the first adds to the resident set (the first also brings what the
// process shares: decoded bitmaps, the level table), right after creation and after a minute of
// audio in 512-frame blocks. Run it in a process of its own (--benchmark_filter=BM_SessionMemory):
// memory that earlier benchmarks freed stays resident and would be handed out again.
void BM_SessionMemory(benchmark::State& state) {
  const int instances = static_cast<int>(state.range(0));
  constexpr int kFrames = 512;
  static const Material standard(static_cast<size_t>(60 * kRate), false);
  Session first(1, kFrames);
  first.Round(standard);
  for (auto _ : state) {
    const double before = ResidentBytes();
    Session session(instances, kFrames);
    const double created = ResidentBytes();
    for (size_t done = 0; done < standard.left.size(); done += kFrames) session.Round(standard);
    const double processed = ResidentBytes();
    state.counters["MB_per_instance_created"] = (created - before) / instances / 1e6;
    state.counters["MB_per_instance_after_minute"] = (processed - before) / instances / 1e6;
  }
}
BENCHMARK(BM_SessionMemory)
    ->ArgName("instances")
    ->Arg(128)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
