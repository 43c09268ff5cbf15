// Cost of the filter graph against the same arithmetic fused into one loop, the cost of a
// ratio change, and what subnormal numbers do to the graph after the signal stops.

#include "dsp/ApplyGainFilter.h"
#include "dsp/AttackReleaseFilter.h"
#include "dsp/DenormalGuard.h"
#include "dsp/DryWetFilter.h"
#include "dsp/GainCompressorFilter.h"
#include "dsp/InPointerFilter.h"
#include "dsp/OutPointerFilter.h"
#include "dsp/PipelineGlobalSinkFilter.h"
#include "dsp/PowerFilter.h"
#include "dsp/VolumeFilter.h"

#include <benchmark/benchmark.h>

#if defined(__SSE4_1__)
#include <smmintrin.h>
#elif defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
constexpr int32_t sample_rate = 48000;
constexpr double pi = 3.141592653589793;

double smoothing_factor(double milliseconds) {
  return std::exp(-1 / (sample_rate * milliseconds / 1000));
}

// Typical settings: -20 dB threshold, 4:1, 10 ms detector, 2 ms attack, 100 ms release.
struct Settings {
  double threshold = std::pow(10.0, -20.0 / 10);
  double ratio = 4;
  double softness = std::pow(10.0, 0.5);
  double memory = smoothing_factor(10);
  double attack = smoothing_factor(2);
  double release = smoothing_factor(100);
  double makeup_left_db = 6;
  double makeup_right_db = 3;
  double dry_wet = 0.8;
};

// previous > x ? released : attacked, without a branch (compilers emit one for the ternary).
inline double select_falling(double previous, double x, double released, double attacked) {
#if defined(__SSE4_1__)
  const __m128d falling = _mm_cmplt_sd(_mm_set_sd(x), _mm_set_sd(previous));
  return _mm_cvtsd_f64(_mm_blendv_pd(_mm_set_sd(attacked), _mm_set_sd(released), falling));
#elif defined(__SSE2__) || defined(_M_X64)
  const __m128d falling = _mm_cmplt_sd(_mm_set_sd(x), _mm_set_sd(previous));
  return _mm_cvtsd_f64(_mm_or_pd(_mm_and_pd(falling, _mm_set_sd(released)),
                                 _mm_andnot_pd(falling, _mm_set_sd(attacked))));
#else
  return previous > x ? released : attacked;
#endif
}

struct Stereo {
  std::vector<double> left;
  std::vector<double> right;
  explicit Stereo(std::size_t frames) : left(frames), right(frames) {}
  std::size_t frames() const { return left.size(); }
};

// Program-like material: tones and noise under a slowly moving envelope, different per channel.
Stereo test_signal(std::size_t frames) {
  Stereo s(frames);
  uint64_t seed = 0x9e3779b97f4a7c15ULL;
  for (std::size_t j = 0; j < frames; ++j) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    const double noise = static_cast<double>(seed >> 11) * 0x1.0p-53 - 0.5;
    const double t = static_cast<double>(j) / sample_rate;
    const double envelope = 0.05 + 0.6 * (0.5 + 0.5 * std::sin(2 * pi * 0.7 * t));
    s.left[j] = envelope * (0.7 * std::sin(2 * pi * 220 * t) + 0.3 * noise);
    s.right[j] = 0.8 * envelope * (0.6 * std::sin(2 * pi * 330 * t + 1) - 0.4 * noise);
  }
  return s;
}

// The plug-in's default signal path, two independent compressor chains with make-up and a
// stereo dry/wet mix, wired and driven as the plug-in does it.
class StereoGraph {
public:
  explicit StereoGraph(const Settings& s) {
    pipeline.add_filter(&output_left);
    pipeline.add_filter(&output_right);

    power_left.set_input_port(0, &input_left, 0);
    gain_left.set_input_port(0, &power_left, 0);
    smoother_left.set_input_port(0, &gain_left, 0);
    apply_gain.set_input_port(0, &smoother_left, 0);
    apply_gain.set_input_port(1, &input_left, 0);
    makeup_left.set_input_port(0, &apply_gain, 0);
    dry_wet.set_input_port(0, &makeup_left, 0);
    dry_wet.set_input_port(1, &input_left, 0);
    output_left.set_input_port(0, &dry_wet, 0);

    power_right.set_input_port(0, &input_right, 0);
    gain_right.set_input_port(0, &power_right, 0);
    smoother_right.set_input_port(0, &gain_right, 0);
    apply_gain.set_input_port(2, &smoother_right, 0);
    apply_gain.set_input_port(3, &input_right, 0);
    makeup_right.set_input_port(0, &apply_gain, 1);
    dry_wet.set_input_port(2, &makeup_right, 0);
    dry_wet.set_input_port(3, &input_right, 0);
    output_right.set_input_port(0, &dry_wet, 1);

    for (Ortel::BaseFilter* f : std::vector<Ortel::BaseFilter*>{
             &input_left, &input_right, &power_left, &power_right, &smoother_left, &smoother_right,
             &gain_left, &gain_right, &apply_gain, &makeup_left, &makeup_right, &dry_wet,
             &output_left, &output_right, &pipeline}) {
      f->set_input_sampling_rate(sample_rate);
      f->set_output_sampling_rate(sample_rate);
    }

    for (Ortel::PowerFilter* p : {&power_left, &power_right}) {
      p->set_memory_factor(s.memory);
    }
    for (Ortel::GainCompressorFilter* g : {&gain_left, &gain_right}) {
      g->set_threshold_factor(s.threshold);
      g->set_ratio_factor(s.ratio);
      g->set_softness_factor(s.softness);
    }
    for (Ortel::AttackReleaseFilter* a : {&smoother_left, &smoother_right}) {
      a->set_attack_factor(s.attack);
      a->set_release_factor(s.release);
    }
    makeup_left.set_volume_db(s.makeup_left_db);
    makeup_right.set_volume_db(s.makeup_right_db);
    dry_wet.set_dry_wet(s.dry_wet);
  }

  void process(const double* left, const double* right, double* out_left, double* out_right,
               int64_t frames) {
    input_left.set_pointer(left, frames);
    output_left.set_pointer(out_left, frames);
    input_right.set_pointer(right, frames);
    output_right.set_pointer(out_right, frames);
    pipeline.process(frames);
  }

private:
  Ortel::InPointerFilter input_left{nullptr, 1, 0, false};
  Ortel::InPointerFilter input_right{nullptr, 1, 0, false};
  Ortel::PowerFilter power_left{1};
  Ortel::PowerFilter power_right{1};
  Ortel::AttackReleaseFilter smoother_left{1};
  Ortel::AttackReleaseFilter smoother_right{1};
  Ortel::GainCompressorFilter gain_left{1};
  Ortel::GainCompressorFilter gain_right{1};
  Ortel::ApplyGainFilter apply_gain{2};
  Ortel::VolumeFilter makeup_left{1};
  Ortel::VolumeFilter makeup_right{1};
  Ortel::DryWetFilter dry_wet{2};
  Ortel::OutPointerFilter output_left{nullptr, 1, 0, false};
  Ortel::OutPointerFilter output_right{nullptr, 1, 0, false};
  Ortel::PipelineGlobalSinkFilter pipeline;
};

// The same per-sample arithmetic as the graph, both channels in one loop, state in registers.
class FusedCompressor {
public:
  explicit FusedCompressor(const Settings& s)
      : memory(s.memory),
        reciprocal(1 / s.threshold),
        attack(s.attack),
        release(s.release),
        makeup_left(std::pow(10.0, s.makeup_left_db / 20)),
        makeup_right(std::pow(10.0, s.makeup_right_db / 20)),
        wet(s.dry_wet),
        table(131072) {
    table[0] = 1.0;
    for (int64_t k = 1; k < 131072; ++k) {
      const double level = 10 * std::log10(static_cast<double>(k) * 0.015625);
      const double knee = std::sqrt(level * level + s.softness);
      table[static_cast<std::size_t>(k)] =
          std::pow(10.0, (((knee + level) / -40) * (s.ratio - 1)) / s.ratio);
    }
  }

  void process(const double* __restrict left, const double* __restrict right,
               double* __restrict out_left, double* __restrict out_right, int64_t frames) {
    const double m = memory;
    const double fresh = 1 - m;
    const double recip = reciprocal;
    const double a = attack;
    const double a_rest = 1 - a;
    const double r = release;
    const double r_rest = 1 - r;
    const double up_l = makeup_left;
    const double up_r = makeup_right;
    const double w = wet;
    const double d = 1 - wet;
    const double* __restrict gains = table.data();
    double p_l = power_left, p_r = power_right;
    double g_l = gain_left, g_r = gain_right;

    const auto lookup = [gains](double power, double recip_) {
      const double v = (recip_ * power) * 64;
      const int64_t k = (v > -1 && v < 131072.0) ? static_cast<int64_t>(v) : 131071;
      return gains[k];
    };

    for (int64_t j = 0; j < frames; ++j) {
      const double x_l = left[j];
      const double x_r = right[j];
      p_l = (fresh * x_l) * x_l + m * p_l;
      p_r = (fresh * x_r) * x_r + m * p_r;
      const double t_l = lookup(p_l, recip);
      const double t_r = lookup(p_r, recip);
      const double attacked_l = a_rest * t_l + a * g_l;
      const double released_l = r_rest * t_l + r * g_l;
      const double attacked_r = a_rest * t_r + a * g_r;
      const double released_r = r_rest * t_r + r * g_r;
      g_l = select_falling(g_l, t_l, released_l, attacked_l);
      g_r = select_falling(g_r, t_r, released_r, attacked_r);
      out_left[j] = w * (up_l * (g_l * x_l)) + d * x_l;
      out_right[j] = w * (up_r * (g_r * x_r)) + d * x_r;
    }
    power_left = p_l;
    power_right = p_r;
    gain_left = g_l;
    gain_right = g_r;
  }

  double detector_state() const { return power_left; }

private:
  double memory, reciprocal, attack, release, makeup_left, makeup_right, wet;
  std::vector<double> table;
  double power_left = 0, power_right = 0, gain_left = 0, gain_right = 0;
};

const Stereo& signal() {
  static const Stereo s = test_signal(4 * sample_rate);
  return s;
}

// The ratio below is only meaningful if both compute the same thing: check it before any
// benchmark runs, over uneven blocks, bit for bit.
bool fused_loop_matches_graph() {
  const Settings settings;
  const Stereo& in = signal();
  StereoGraph graph(settings);
  FusedCompressor fused(settings);
  Stereo from_graph(in.frames());
  Stereo from_fused(in.frames());
  const int64_t pattern[] = {64, 512, 4096, 1, 333, 2048, 7};
  std::size_t offset = 0;
  for (std::size_t b = 0; offset < in.frames(); ++b) {
    const auto block = static_cast<std::size_t>(
        std::min<int64_t>(pattern[b % 7], static_cast<int64_t>(in.frames() - offset)));
    graph.process(&in.left[offset], &in.right[offset], &from_graph.left[offset],
                  &from_graph.right[offset], static_cast<int64_t>(block));
    fused.process(&in.left[offset], &in.right[offset], &from_fused.left[offset],
                  &from_fused.right[offset], static_cast<int64_t>(block));
    offset += block;
  }
  const std::size_t bytes = in.frames() * sizeof(double);
  if (std::memcmp(from_graph.left.data(), from_fused.left.data(), bytes) != 0 ||
      std::memcmp(from_graph.right.data(), from_fused.right.data(), bytes) != 0) {
    std::fprintf(stderr,
                 "ortel-bench: the fused loop does not reproduce the graph's output bit for bit\n");
    std::abort();
  }
  return true;
}

const bool verified = fused_loop_matches_graph();

void set_frame_counters(benchmark::State& state, int64_t frames_per_iteration) {
  const double frames = static_cast<double>(frames_per_iteration);
  // Shown as seconds with an SI prefix, e.g. "12.3ns" per stereo frame.
  state.counters["time_per_frame"] = benchmark::Counter(
      frames, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  // Audio seconds per CPU second.
  state.counters["realtime_x"] =
      benchmark::Counter(frames / sample_rate, benchmark::Counter::kIsIterationInvariantRate);
}

template <typename Processor>
void run_blocks(benchmark::State& state, Processor& processor) {
  const int64_t block = state.range(0);
  const Stereo& in = signal();
  Stereo out(static_cast<std::size_t>(block));
  std::size_t offset = 0;
  for (auto _ : state) {
    if (offset + static_cast<std::size_t>(block) > in.frames()) {
      offset = 0;
    }
    processor.process(&in.left[offset], &in.right[offset], out.left.data(), out.right.data(),
                      block);
    benchmark::DoNotOptimize(out.left.data());
    benchmark::DoNotOptimize(out.right.data());
    benchmark::ClobberMemory();
    offset += static_cast<std::size_t>(block);
  }
  set_frame_counters(state, block);
}

void BM_StereoGraph(benchmark::State& state) {
  StereoGraph graph{Settings{}};
  run_blocks(state, graph);
}
BENCHMARK(BM_StereoGraph)->Arg(64)->Arg(512)->Arg(4096);

void BM_FusedLoop(benchmark::State& state) {
  FusedCompressor fused{Settings{}};
  run_blocks(state, fused);
}
BENCHMARK(BM_FusedLoop)->Arg(64)->Arg(512)->Arg(4096);

// A ratio change only starts a new table generation; blocks compute the entries they need.
void BM_SetRatioFactor(benchmark::State& state) {
  Ortel::GainCompressorFilter computer(1);
  double ratio = 2;
  for (auto _ : state) {
    computer.set_ratio_factor(ratio);
    ratio = ratio == 2 ? 4 : 2;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SetRatioFactor);

// One second of signal, then digital silence until the detectors have decayed into the
// subnormal range (where, with round-to-nearest, they stay for good), then time silence.
// Argument 1 runs every block under a DenormalGuard, as the plug-in's process call does.
void BM_SilenceAfterSignal(benchmark::State& state) {
  const bool guarded = state.range(0) != 0;
  constexpr int64_t block = 512;
  const Settings settings;
  StereoGraph graph(settings);
  FusedCompressor model(settings);  // bit-identical, and its detector state is readable
  const Stereo& in = signal();
  const std::vector<double> silence(block, 0.0);
  Stereo out(block);
  const auto feed = [&](const double* left, const double* right) {
    if (guarded) {
      Ortel::DenormalGuard guard;
      graph.process(left, right, out.left.data(), out.right.data(), block);
      model.process(left, right, out.left.data(), out.right.data(), block);
    } else {
      graph.process(left, right, out.left.data(), out.right.data(), block);
      model.process(left, right, out.left.data(), out.right.data(), block);
    }
  };
  for (std::size_t offset = 0; offset + block <= static_cast<std::size_t>(sample_rate);
       offset += block) {
    feed(&in.left[offset], &in.right[offset]);
  }
  int64_t silent_blocks = 0;
  while (model.detector_state() != 0 && std::fpclassify(model.detector_state()) != FP_SUBNORMAL &&
         silent_blocks < 60 * sample_rate / block) {
    feed(silence.data(), silence.data());
    ++silent_blocks;
  }
  state.counters["subnormal_state"] = std::fpclassify(model.detector_state()) == FP_SUBNORMAL;

  for (auto _ : state) {
    if (guarded) {
      Ortel::DenormalGuard guard;
      graph.process(silence.data(), silence.data(), out.left.data(), out.right.data(), block);
    } else {
      graph.process(silence.data(), silence.data(), out.left.data(), out.right.data(), block);
    }
    benchmark::DoNotOptimize(out.left.data());
    benchmark::ClobberMemory();
  }
  set_frame_counters(state, block);
}
BENCHMARK(BM_SilenceAfterSignal)->ArgName("guard")->Arg(0)->Arg(1);

// The smoother alone on 512-sample blocks of three gain signals: one whose direction holds
// for long runs (a gain curve's output: the smoother branches per run), one that changes
// direction at random (it selects per sample instead), and blocks of the two in turn (each
// block is computed the way the previous one called for: the worst case of the choice).
void BM_SmootherDirection(benchmark::State& state) {
  constexpr int64_t block = 512;
  // Long enough that the branch predictor cannot learn the random part by heart.
  constexpr int64_t blocks = 256;
  const int64_t kind = state.range(0);
  std::vector<double> gain(static_cast<std::size_t>(blocks * block));
  uint64_t seed = 1;
  for (std::size_t j = 0; j < gain.size(); ++j) {
    const double swell = 0.5 + 0.4 * std::sin(static_cast<double>(j) * 2 * pi / 700);
    // Far below or far above the smoothed value, at random.
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    const double flip = (seed >> 63) != 0 ? 0.01 : 1.0;
    const bool swelling = kind == 0 || (kind == 2 && (j / block) % 2 == 0);
    gain[j] = swelling ? swell : flip;
  }
  Ortel::AttackReleaseFilter smoother(1);
  smoother.set_input_sampling_rate(sample_rate);
  smoother.set_output_sampling_rate(sample_rate);
  smoother.set_attack_factor(smoothing_factor(2));
  smoother.set_release_factor(smoothing_factor(100));
  Ortel::InPointerFilter source{nullptr, 1, 0, false};
  source.set_input_sampling_rate(sample_rate);
  source.set_output_sampling_rate(sample_rate);
  smoother.set_input_port(0, &source, 0);
  int64_t offset = 0;
  for (auto _ : state) {
    source.set_pointer(gain.data() + offset, block);
    smoother.process(block);
    offset = (offset + block) % (blocks * block);
    benchmark::ClobberMemory();
  }
  set_frame_counters(state, block);
}
BENCHMARK(BM_SmootherDirection)->ArgName("holds0_flips1_turns2")->Arg(0)->Arg(1)->Arg(2);
}  // namespace
