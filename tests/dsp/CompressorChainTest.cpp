/*
 * Runs a whole compressor graph over 30000 synthetic samples and compares it bit for bit with the
 * same formulas written as one loop. Both sides take their parameters from one Settings object, so
 * only the arithmetic can differ, and even a changed order of operations may alter the last bit.
 * The power estimate and the smoothed gain are the state that has to survive block boundaries.
 */
#include "DspTestSupport.h"

#include "dsp/ApplyGainFilter.h"
#include "dsp/AttackReleaseFilter.h"
#include "dsp/GainCompressorFilter.h"
#include "dsp/InPointerFilter.h"
#include "dsp/OutPointerFilter.h"
#include "dsp/PipelineGlobalSinkFilter.h"
#include "dsp/PowerFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

namespace {
using OrtelTest::Signal;

constexpr double pi = 3.141592653589793;
constexpr double rate = 48000;

// Values are in the form the setters take, not in decibels or seconds: a -20 dB threshold becomes
// the power 0.01, and 5 ms at 48 kHz becomes exp(-1 / 240), about 0.9958.
struct Settings {
  double threshold = std::pow(10.0, -20.0 / 10);
  double ratio = 4;
  double softness = std::pow(10.0, 0.5);
  double memory = std::exp(-1 / (rate * 0.005));
  double attack = std::exp(-1 / (rate * 0.002));
  double release = std::exp(-1 / (rate * 0.080));
};

// Bursts of tones at changing levels, some far above the table's top, some noise and some
// digital silence, so that the gain visits the knee, the far end of the table and unity.
Signal test_signal(std::size_t length) {
  Signal out(length);
  uint64_t seed = 12345;
  for (std::size_t j = 0; j < length; ++j) {
    // The fixed seed and wrapping unsigned arithmetic make the noise repeatable. The top 53 bits
    // fit a double exactly and give [0, 1) before 0.5 is subtracted.
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    const double noise = static_cast<double>(seed >> 11) * 0x1.0p-53 - 0.5;
    // Each level lasts 3000 samples and the six repeat after 18000, so samples 6000 to 8999 and
    // 24000 to 26999 are silent.
    const std::size_t section = (j / 3000) % 6;
    const double levels[6] = {0.05, 0.9, 0.0, 8.0, 0.3, 0.01};
    const double tone = std::sin(2 * pi * 440 * static_cast<double>(j) / rate);
    out[j] = levels[section] * (0.8 * tone + 0.2 * noise);
  }
  return out;
}

// The chain written out as one plain loop, straight from the filters' formulas.
Signal scalar_compressor(const Signal& input, const Settings& s) {
  const double reciprocal = 1 / s.threshold;
  double power = 0;
  double gain = 0;
  Signal out;
  for (double x : input) {
    // Keep this grouping: multiplying x * x first can round differently and break the bit
    // comparison.
    power = ((1 - s.memory) * x) * x + s.memory * power;

    const double v = (reciprocal * power) * 64;
    // The index counts 64ths of the threshold. NaN and values out of range take the last index,
    // and the check precedes the cast because converting them to an integer could be undefined.
    // Values between -1 and 0 truncate to 0.
    int64_t k = 131071;
    if (!std::isnan(v) && v > -1 && v < 131072) {
      k = static_cast<int64_t>(v);
    }
    double target = 1.0;
    // Index 0 means unity gain and avoids log10(0). At the threshold k is 64 and level is 0, so
    // knee is about 1.78 and target is 10^(-0.0445 * 3 / 4), about 0.926.
    if (k > 0) {
      const double level = 10 * std::log10(static_cast<double>(k) * 0.015625);
      const double knee = std::sqrt(level * level + s.softness);
      target = std::pow(10.0, (((knee + level) / -40) * (s.ratio - 1)) / s.ratio);
    }

    // A gain above its target moves down with the release factor; otherwise the attack factor
    // applies. The gain starts at 0, so the output fades in.
    const double factor = gain > target ? s.release : s.attack;
    gain = (1 - factor) * target + factor * gain;

    out.push_back(gain * x);
  }
  return out;
}

class CompressorChain : public testing::TestWithParam<bool> {};

// In -> power -> gain curve -> smoothing -> gain applied to the input -> out, driven like the
// plug-in drives its graph, in uneven blocks, bit for bit against the plain loop.
TEST_P(CompressorChain, MatchesAPlainScalarLoopBitForBit) {
  const bool pointer_per_block = GetParam();
  const Settings settings;
  const Signal input = test_signal(30000);
  const Signal expected = scalar_compressor(input, settings);

  Ortel::InPointerFilter source(nullptr, 1, 0, false);
  Ortel::PowerFilter power(1);
  Ortel::GainCompressorFilter computer(1);
  Ortel::AttackReleaseFilter smoother(1);
  Ortel::ApplyGainFilter apply(1);
  Ortel::OutPointerFilter sink(nullptr, 1, 0, false);
  Ortel::PipelineGlobalSinkFilter driver;
  power.set_input_port(0, &source, 0);
  computer.set_input_port(0, &power, 0);
  smoother.set_input_port(0, &computer, 0);
  apply.set_input_port(0, &smoother, 0);
  apply.set_input_port(1, &source, 0);
  sink.set_input_port(0, &apply, 0);
  driver.add_filter(&sink);
  for (Ortel::BaseFilter* f : std::vector<Ortel::BaseFilter*>{&source, &power, &computer, &smoother,
                                                              &apply, &sink, &driver}) {
    f->set_input_sampling_rate(48000);
    f->set_output_sampling_rate(48000);
  }
  power.set_memory_factor(settings.memory);
  computer.set_threshold_factor(settings.threshold);
  computer.set_ratio_factor(settings.ratio);
  computer.set_softness_factor(settings.softness);
  smoother.set_attack_factor(settings.attack);
  smoother.set_release_factor(settings.release);

  // Samples that the graph does not write keep -99 and show up as mismatches.
  Signal output(input.size(), -99.0);
  const std::vector<int64_t> blocks{1, 63,   512, 333, 4096, 64,   2000,
                                    7, 8192, 256, 511, 3,    4096, 9866};
  // With a pointer per block, a larger sum would carry the pointers past the arrays; a smaller one
  // would leave the tail unwritten.
  ASSERT_EQ(std::accumulate(blocks.begin(), blocks.end(), int64_t{0}),
            static_cast<int64_t>(input.size()));
  if (!pointer_per_block) {
    source.set_pointer(input.data(), static_cast<int64_t>(input.size()));
    sink.set_pointer(output.data(), static_cast<int64_t>(output.size()));
  }
  std::size_t offset = 0;
  for (int64_t block : blocks) {
    if (pointer_per_block) {
      source.set_pointer(input.data() + offset, block);
      sink.set_pointer(output.data() + offset, block);
    }
    driver.process(block);
    offset += static_cast<std::size_t>(block);
  }

  std::size_t mismatches = 0;
  std::size_t first = 0;
  for (std::size_t j = 0; j < expected.size(); ++j) {
    // The increment runs only for a differing sample, so first keeps the earliest index.
    if (!OrtelTest::same_bits(output[j], expected[j]) && mismatches++ == 0) {
      first = j;
    }
  }
  EXPECT_EQ(mismatches, 0u) << "first at " << first << ": " << output[first] << " vs "
                            << expected[first];
  // The signal must actually have been compressed somewhere, and left alone elsewhere.
  std::size_t reduced = 0;
  for (std::size_t j = 0; j < input.size(); ++j) {
    // Silent samples do not count, because 0 < 0 is false.
    reduced += std::fabs(expected[j]) < 0.5 * std::fabs(input[j]);
  }
  EXPECT_GT(reduced, 1000u);
}

INSTANTIATE_TEST_SUITE_P(Dsp, CompressorChain, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "PointerPerBlock" : "OneLongArray";
                         });
}  // namespace
