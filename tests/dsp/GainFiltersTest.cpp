/*
 * Checks a compressor that turns signal power into gain through a table, and a filter that
 * multiplies signals by gains. A power is divided by the threshold, multiplied by 64 and truncated
 * to pick one of 131072 entries; ratio and softness shape the entries, while the threshold only
 * scales the lookup. Expected gains come from the formula written out here and must match exactly.
 * After a curve change the table is refilled bit by bit as blocks run, so tests that read stored
 * entries through data() first run blocks, while indexing the table gives the new curve at once.
 */
#include "DspTestSupport.h"

#include "dsp/ApplyGainFilter.h"
#include "dsp/GainCompressorFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

namespace {
using OrtelTest::Harness;
using OrtelTest::out_of_range_message;
using OrtelTest::Signal;

constexpr double inf = std::numeric_limits<double>::infinity();

// Table entry k of the curve, straight from the formula.
double curve(int64_t k, double ratio, double softness) {
  // Without this case log10(0) would give minus infinity, the knee plus infinity, and their sum
  // NaN.
  if (k == 0) {
    return 1.0;
  }
  // Entry k stands for a power of k / 64 relative to the threshold, expressed in decibels. Entry
  // 64 is level 0, where the knee is sqrt(0.0001) = 0.01 for the default softness, and ratio 2
  // gives 10^-0.000125, about 0.99971.
  const double level = 10 * std::log10(static_cast<double>(k) * 0.015625);
  // Far below level 0 the knee cancels the level and the gain tends to 1; far above, the sum tends
  // to twice the level. At level 10 and ratio 2 the exponent is about -0.25, a gain of 0.5623.
  const double knee = std::sqrt(level * level + softness);
  return std::pow(10.0, (((knee + level) / -40) * (ratio - 1)) / ratio);
}

// Makes the table reachable from the tests and inherits the constructors; the behaviour stays that
// of the base.
class Table : public Ortel::GainCompressorFilter {
public:
  using GainCompressorFilter::gain_table;
  using GainCompressorFilter::GainCompressorFilter;
};

class GainComputer : public testing::Test {
protected:
  // Must be declared before the harness, which is built from it: members are initialized in the
  // order of declaration.
  Table computer{1};
  Harness harness{computer, 1, 1};

  // Runs the powers as a single block on the one channel; settings and table persist between calls
  // within a test.
  Signal gains(const Signal& powers) {
    return harness.run({powers}, {static_cast<int64_t>(powers.size())})[0];
  }
};

// Covers both sides of the table's end, 131072 / 64 = 2048, plus values with no valid entry.
const Signal probe_powers{0,   1e-9, 0.5,          1,  10,    2047.98, 2048, 1e9,
                          inf, -inf, std::nan(""), -1, -0.001};

TEST_F(GainComputer, FreshOrRatioOneGivesUnityForAnyInput) {
  EXPECT_EQ(gains(probe_powers), Signal(probe_powers.size(), 1.0));
  computer.set_threshold_factor(0.001);
  computer.set_softness_factor(30);
  // At ratio 1 the factor (ratio - 1) makes the exponent zero, so neither threshold nor softness
  // can show in the gain.
  EXPECT_EQ(gains(probe_powers), Signal(probe_powers.size(), 1.0));
}

TEST_F(GainComputer, TableHoldsTheListedGains) {
  computer.set_ratio_factor(2);
  EXPECT_EQ(gains({1, 10, 100}),
            (Signal{0.9997122182804811, 0.5623412442629531, 0.3162277432624233}));
  ASSERT_EQ(computer.gain_table.size(), 131072u);
  EXPECT_EQ(computer.gain_table[64], 0.9997122182804811);
  EXPECT_EQ(computer.gain_table[640], 0.5623412442629531);
  EXPECT_EQ(computer.gain_table[6400], 0.3162277432624233);
  for (const int64_t k :
       {int64_t{0}, int64_t{1}, int64_t{63}, int64_t{65}, int64_t{100000}, int64_t{131071}}) {
    EXPECT_EQ(computer.gain_table[static_cast<std::size_t>(k)], curve(k, 2, 0.0001)) << k;
  }
}

TEST_F(GainComputer, ZeroPowerGivesUnityForEveryCurve) {
  for (const double ratio : {1.5, 4.0, 100.0}) {
    for (const double softness : {0.0001, 1.0, 1000.0}) {
      computer.set_ratio_factor(ratio);
      computer.set_softness_factor(softness);
      EXPECT_EQ(gains({0})[0], 1.0) << ratio << " " << softness;
      // Power 1 reads entry 64, which proves that the new curve is in use and that the 1.0 above
      // is not left from the default ratio.
      EXPECT_EQ(gains({1})[0], curve(64, ratio, softness)) << ratio << " " << softness;
    }
  }
}

struct Lookup {
  double power;
  int64_t entry;
};

class TableBounds : public testing::TestWithParam<Lookup> {};

TEST_P(TableBounds, SelectsTheTruncatedEntryOrTheLastOne) {
  const Lookup& l = GetParam();
  Ortel::GainCompressorFilter computer(1);
  computer.set_ratio_factor(2);
  // Neighbouring entries at both ends have to differ, or picking the wrong one would go unnoticed.
  ASSERT_NE(curve(131070, 2, 0.0001), curve(131071, 2, 0.0001));
  ASSERT_NE(curve(0, 2, 0.0001), curve(1, 2, 0.0001));
  EXPECT_EQ(OrtelTest::run_mono(computer, {l.power}, {1})[0], curve(l.entry, 2, 0.0001)) << l.power;
}

// 2047.98 * 64 = 131070.72 truncates to 131070, while 2048 gives 131072, one past the end, and
// takes the last entry. NaN and products of -1 or lower take the last entry too; -0.001 * 64 =
// -0.064 truncates to 0.
INSTANTIATE_TEST_SUITE_P(GainCompressorFilter, TableBounds,
                         testing::Values(Lookup{2047.98, 131070}, Lookup{2048, 131071},
                                         Lookup{1e9, 131071}, Lookup{1e300, 131071},
                                         Lookup{inf, 131071}, Lookup{std::nan(""), 131071},
                                         Lookup{-1, 131071}, Lookup{-inf, 131071},
                                         Lookup{-1.0 / 64, 131071}, Lookup{-0.001, 0},
                                         Lookup{-0.0, 0}, Lookup{0.015625, 1}, Lookup{0.0156249, 0},
                                         Lookup{1.0 / 64 * 63.999, 63}));

// Long blocks take the lookup four samples at a time where the processor allows it: every
// boundary case in every position of a block gives the entry a one-sample block gives.
TEST(GainCompressorFilter, BlocksSelectTheSameEntriesAsSingleSamples) {
  const Signal powers{2047.98, 2048,      1e9,    1e300, inf,      std::nan(""), -1,
                      -inf,    -1.0 / 64, -0.001, -0.0,  0.015625, 0.0156249,    1.0 / 64 * 63.999,
                      -1e300,  -2,        -1.5,   31.99, 1e-300,   2047.99999,   0.5};
  Table computer(1);
  computer.set_ratio_factor(3);
  Harness harness(computer, 1, 1);
  // Fills the table first, so the comparison concerns the choice of entry and not the refilling.
  while (!computer.gain_table.complete()) {
    harness.run({Signal(4096, 1.0)}, {4096});
  }
  // Zero to three leading samples move each power through the four positions of a group and also
  // vary how many samples remain after the last full group.
  for (std::size_t shift = 0; shift < 4; ++shift) {
    Signal block(shift, 0.25);
    block.insert(block.end(), powers.begin(), powers.end());
    const Signal out = harness.run({block}, {static_cast<int64_t>(block.size())})[0];
    for (std::size_t i = 0; i < block.size(); ++i) {
      EXPECT_EQ(out[i], harness.step({block[i]})[0]) << block[i] << " shift " << shift;
    }
  }
}

// A curve change leaves the entries stale; each block completes some of them besides the ones it
// looks up, more in longer blocks, so the table is whole again after about 131072 * 4 samples
// at most, and then holds the new curve everywhere.
TEST(GainCompressorFilter, TableIsWholeAgainAfterAFewSecondsOfAudioAtAnyBlockSize) {
  for (const int64_t block : {int64_t{1}, int64_t{64}, int64_t{512}, int64_t{4096}}) {
    Table computer(1);
    Harness harness(computer, 1, 1);
    harness.run({Signal(static_cast<std::size_t>(block), 1.0)}, {block});
    computer.set_ratio_factor(3);
    computer.set_softness_factor(2);
    ASSERT_FALSE(computer.gain_table.complete());
    // Blocks of 1, 64 and 512 are held to at least 128 entries each, so 1024 blocks; a block of
    // 4096 to 1024 entries, so 128 blocks.
    const int64_t per_block = std::max<int64_t>(128, block / 4);
    const int64_t most_blocks = (131072 + per_block - 1) / per_block;
    int64_t blocks = 0;
    // One block beyond the limit is allowed, so a table that never completes ends in a failed
    // check and not in an endless loop.
    while (!computer.gain_table.complete() && blocks <= most_blocks) {
      harness.run({Signal(static_cast<std::size_t>(block), 10.0)}, {block});
      ++blocks;
    }
    EXPECT_LE(blocks, most_blocks) << block;
    for (const int64_t k :
         {int64_t{0}, int64_t{1}, int64_t{640}, int64_t{99999}, int64_t{131071}}) {
      EXPECT_EQ(computer.gain_table.data()[k], curve(k, 3, 2)) << block << " " << k;
    }
  }
}

TEST_F(GainComputer, ThresholdScalesTheLookupWithoutRebuilding) {
  computer.set_ratio_factor(2);
  const double* storage = computer.gain_table.data();
  const Signal before(computer.gain_table.begin(), computer.gain_table.end());
  computer.set_threshold_factor(0.5);
  EXPECT_EQ(computer.get_threshold_reciprocal(), 2.0);
  // The reciprocal 2 doubles the index: power 1 reads entry 128, and power 0.5 reads entry 64.
  EXPECT_EQ(gains({1, 0.5})[0], curve(128, 2, 0.0001));
  EXPECT_EQ(gains({0.5})[0], 0.9997122182804811);
  EXPECT_EQ(computer.gain_table.data(), storage);
  EXPECT_EQ(Signal(computer.gain_table.begin(), computer.gain_table.end()), before);
}

TEST_F(GainComputer, RebuildsInThe131072EntriesReservedAtConstruction) {
  EXPECT_EQ(computer.gain_table.capacity(), 131072u);
  const double* storage = computer.gain_table.data();
  computer.set_ratio_factor(3);
  computer.set_softness_factor(2);
  // An unchanged address shows that the setters reused the storage, so a pointer taken earlier
  // still refers to the table.
  EXPECT_EQ(computer.gain_table.data(), storage);
  EXPECT_EQ(computer.gain_table.size(), 131072u);
  EXPECT_EQ(computer.gain_table.capacity(), 131072u);
  EXPECT_EQ(computer.gain_table[5000], curve(5000, 3, 2));
}

TEST_F(GainComputer, RejectedSettingsChangeNeitherCurveNorThreshold) {
  computer.set_ratio_factor(4);
  computer.set_softness_factor(0.5);
  computer.set_threshold_factor(0.1);
  const Signal powers{0.05, 0.1, 1, 30};
  const Signal reference = gains(powers);
  const Signal table(computer.gain_table.begin(), computer.gain_table.end());
  const double nan = std::nan("");
  for (const double bad : {0.999, 0.0, -3.0, nan}) {
    EXPECT_EQ(out_of_range_message([&] { computer.set_ratio_factor(bad); }),
              "Ratio factor must be higher than or equal to 1")
        << bad;
  }
  // Negative zero equals zero in comparisons, so a test for "less than 0" would not catch it.
  for (const double bad : {0.0, -0.0, -1.0, nan}) {
    EXPECT_EQ(out_of_range_message([&] { computer.set_softness_factor(bad); }),
              "Softness factor must be strictly positive value")
        << bad;
    EXPECT_EQ(out_of_range_message([&] { computer.set_threshold_factor(bad); }),
              "Threshold factor must be strictly positive value")
        << bad;
  }
  EXPECT_EQ(computer.get_ratio(), 4.0);
  EXPECT_EQ(computer.get_softness(), 0.5);
  // The filter reports the reciprocal, so the expected value is formed by the same division.
  EXPECT_EQ(computer.get_threshold_reciprocal(), 1 / 0.1);
  EXPECT_EQ(Signal(computer.gain_table.begin(), computer.gain_table.end()), table);
  EXPECT_EQ(gains(powers), reference);
  EXPECT_NO_THROW(computer.set_ratio_factor(1));
}

TEST(GainCompressorFilter, EveryChannelUsesTheSameCurve) {
  Ortel::GainCompressorFilter stereo(2);
  stereo.set_ratio_factor(2);
  Harness two(stereo, 2, 2);
  const auto out = two.run({{1, 0}, {100, 10}}, {2});
  EXPECT_EQ(out[0], (Signal{0.9997122182804811, 1.0}));
  EXPECT_EQ(out[1], (Signal{0.3162277432624233, 0.5623412442629531}));
}

// A filter sharing another's table gives the gains of its own curve: from the shared table while
// the two curves agree (its own table is then never filled), from its own once they differ.
TEST(GainCompressorFilter, SharedTableServesOnlyTheSameCurve) {
  Table source(1);
  // Declared after the source, so it is destroyed before the filter whose address it receives
  // below.
  Table follower(1);
  Table alone(1);
  follower.share_table_of(&source);
  Harness from_source(source, 1, 1);
  Harness from_follower(follower, 1, 1);
  Harness from_alone(alone, 1, 1);
  const Signal powers{0, 0.5, 1, 10, 1000, inf};
  const int64_t block = static_cast<int64_t>(powers.size());
  source.set_ratio_factor(3);
  for (const double ratio : {3.0, 5.0}) {
    follower.set_ratio_factor(ratio);
    alone.set_ratio_factor(ratio);
    from_source.run({powers}, {block});
    EXPECT_EQ(from_follower.run({powers}, {block}), from_alone.run({powers}, {block})) << ratio;
    // Entry 640 (a power of 10): while shared, the follower's own table did not compute it.
    EXPECT_EQ(follower.gain_table.data()[640] == 0.0, ratio == 3.0) << ratio;
  }
  follower.share_table_of(nullptr);
  follower.set_ratio_factor(3);
  // The source stayed at ratio 3 throughout, so the follower, now on its own, must arrive at the
  // same gains.
  EXPECT_EQ(from_follower.run({powers}, {block}), from_source.run({powers}, {block}));
}

TEST(ApplyGainFilter, MultipliesEachChannelsGainAndSignal) {
  Ortel::ApplyGainFilter apply(2);
  EXPECT_EQ(apply.get_output_history(), 1);
  Harness harness(apply, 4, 2);
  const Signal signal{-0.8, 0.3, 1e-310, -7};
  // Inputs come in pairs of gain and signal, and each pair yields one output. The subnormal 1e-310
  // must pass a gain of 1 unchanged, which flushing to zero would break.
  const auto out = harness.run({{0.5, 0.5, 1, 1}, signal, {1, 1, 1, 1}, {2, 3, 4, 5}}, {1, 3});
  EXPECT_EQ(out[0], (Signal{-0.4, 0.15, 1e-310, -7}));
  EXPECT_EQ(out[1], (Signal{2, 3, 4, 5}));
}
}  // namespace
