/*
 * Checks two recursive smoothing filters, one averaging the squared signal and one following the
 * signal with separate factors for rising and falling input, against plain recursions written out
 * here. Results are mostly compared with exact equality, so the order of the floating-point
 * operations is part of what the tests hold fixed. Signals are cut into lists of block lengths,
 * which shows that the previous output carries over from block to block. Further cases cover what
 * clears or replaces that carried output, and that a rejected factor leaves the old one in force.
 */
#include "DspTestSupport.h"

#include "dsp/AttackReleaseFilter.h"
#include "dsp/PowerFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

namespace {
using OrtelTest::Harness;
using OrtelTest::out_of_range_message;
using OrtelTest::Signal;

// Repeatable pseudo-random samples from a 64-bit linear congruential generator. Unsigned
// arithmetic wraps by definition, so a given seed yields the same signal on every run.
Signal noise(std::size_t length, uint64_t seed, double scale) {
  Signal out(length);
  for (double& x : out) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    // The shift keeps the top 53 bits, which a double holds exactly. Scaling by 2^-53 gives a
    // value in [0, 1), and the rest maps that to [-scale, scale).
    x = scale * (static_cast<double>(seed >> 11) * 0x1.0p-53 * 2 - 1);
  }
  return out;
}

// The parentheses matter: the filter is compared bit for bit, and ((1 - m) * v) * v can round
// differently from (1 - m) * (v * v). With m = 0.5 and ones as input, y goes 0.5, 0.75, 0.875.
Signal power_reference(const Signal& x, double m, double y = 0) {
  Signal out;
  for (double v : x) {
    y = ((1 - m) * v) * v + m * y;
    out.push_back(y);
  }
  return out;
}

Signal attack_release_reference(const Signal& x, double a, double r, double y = 0) {
  Signal out;
  for (double v : x) {
    // The previous output is compared with the new sample before y is updated. Equality makes the
    // test false and so selects the attack factor.
    const double k = y > v ? r : a;
    y = (1 - k) * v + k * y;
    out.push_back(y);
  }
  return out;
}

// With a memory factor of 0 the recursion reduces to (1 * x) * x + 0 * y, which is exactly x * x,
// so no tolerance is needed.
TEST(PowerFilter, DefaultGivesThePlainSquare) {
  Ortel::PowerFilter power(1);
  EXPECT_EQ(power.get_memory_factor(), 0.0);
  const Signal input{0.5, -3, 1e-3, 7, -0.1};
  Signal squares;
  for (double x : input) {
    squares.push_back(x * x);
  }
  EXPECT_EQ(OrtelTest::run_mono(power, input, {2, 3}), squares);
}

TEST(PowerFilter, ContinuesAcrossBlocksAsIfTheyWereOne) {
  Ortel::PowerFilter power(1);
  power.set_memory_factor(0.5);
  const Signal ones(8, 1.0);
  // The empty block in the middle must leave the carried output alone. The expected values are 1 -
  // 2^-n, which doubles represent exactly.
  const Signal out = OrtelTest::run_mono(power, ones, {1, 2, 0, 5});
  EXPECT_EQ(out, (Signal{0.5, 0.75, 0.875, 0.9375, 0.96875, 0.984375, 0.9921875, 0.99609375}));
}

TEST(PowerFilter, EvaluatesTheFormulaInItsOwnGrouping) {
  const double m = 0.3;
  const Signal input = noise(4000, 7, 3.0);
  const Signal expected = power_reference(input, m);
  // The data must tell the grouping apart from (1 - m) * (x * x).
  int regroupings_differ = 0;
  for (double x : input) {
    regroupings_differ += ((1 - m) * x) * x != (1 - m) * (x * x);
  }
  // Guards the comparison below: if the two groupings rounded alike on this data, a filter using
  // the other one would pass unnoticed.
  ASSERT_GT(regroupings_differ, 100);

  // Both lists add up to 4000 samples, so the same expected signal serves the single block and the
  // uneven split.
  for (const std::vector<int64_t>& blocks :
       {std::vector<int64_t>{4000}, std::vector<int64_t>{1, 999, 512, 256, 2232}}) {
    Ortel::PowerFilter power(1);
    power.set_memory_factor(m);
    Harness harness(power, 1, 1);
    EXPECT_EQ(harness.run({input}, blocks)[0], expected);
  }
}

TEST(PowerFilter, ChannelsAreIndependent) {
  Ortel::PowerFilter power(2);
  power.set_memory_factor(0.25);
  Harness harness(power, 2, 2);
  // Different seeds and scales make the two signals distinct, so swapped channels or a shared
  // previous output would show up in the comparison.
  const Signal left = noise(100, 1, 1.0);
  const Signal right = noise(100, 2, 2.0);
  const auto out = harness.run({left, right}, {60, 40});
  EXPECT_EQ(out[0], power_reference(left, 0.25));
  EXPECT_EQ(out[1], power_reference(right, 0.25));
}

TEST(PowerFilter, RateChangeClearsTheHistoryButASetterDoesNot) {
  Ortel::PowerFilter power(1);
  power.set_memory_factor(0.5);
  Harness harness(power, 1, 1);
  EXPECT_EQ(harness.run({{1, 1}}, {2})[0], (Signal{0.5, 0.75}));
  power.set_memory_factor(0.25);
  // The 0.75 multiplied by 0.25 is the last output under the old factor: 0.75 + 0.1875 = 0.9375.
  // After the rate change that term vanishes and the same input gives 0.75.
  EXPECT_EQ(harness.step({1}), Signal{0.75 * 1 + 0.25 * 0.75});
  power.set_input_sampling_rate(OrtelTest::test_rate);
  EXPECT_EQ(harness.step({1}), Signal{0.75});
}

// A sample whose power is not finite repeats the previous power and leaves the recursion as
// it was, at the end of a block too; the rest of the signal is computed as before.
TEST(PowerFilter, NonFiniteOrOverflowingPowerKeepsThePreviousOne) {
  const double inf = std::numeric_limits<double>::infinity();
  // 1e200 is itself finite, but its square exceeds the range of a double and becomes infinity, so
  // testing only the input for finiteness would miss it.
  for (const double bad : {std::nan(""), inf, -inf, 1e200}) {
    // The positions are the very first sample, where there is no earlier power and 0 is expected,
    // one inside the first block, and the last sample of that six-sample block.
    for (const int64_t at : {int64_t{0}, int64_t{3}, int64_t{5}}) {
      Signal input{0.5, -1, 2, 0.25, 1, 3, 0.5, 0.125};
      Signal expected = power_reference(input, 0.5);
      Signal skipped = input;
      skipped.erase(skipped.begin() + at);
      // Leaving the recursion untouched is the same as the sample never having arrived, so later
      // outputs come from the signal with it removed. For at = 3, expected[3] repeats expected[2]
      // and expected[4] is tail[3].
      const Signal tail = power_reference(skipped, 0.5);
      for (std::size_t j = static_cast<std::size_t>(at); j < input.size(); ++j) {
        expected[j] =
            j == static_cast<std::size_t>(at) ? (at > 0 ? expected[j - 1] : 0.0) : tail[j - 1];
      }
      input[static_cast<std::size_t>(at)] = bad;
      Ortel::PowerFilter power(1);
      power.set_memory_factor(0.5);
      Harness harness(power, 1, 1);
      EXPECT_EQ(harness.run({input}, {6, 2})[0], expected) << bad << " at " << at;
    }
  }
}

TEST(PowerFilter, RejectsMemoryFactorsOutsideZeroToOneExclusive) {
  Ortel::PowerFilter power(1);
  power.set_memory_factor(0.5);
  // NaN compares false with everything, so a range check has to be phrased so that a failed
  // comparison rejects. The value 1.0 itself is already outside the range.
  for (const double bad :
       {1.0, 1.5, -0.001, -std::numeric_limits<double>::infinity(), std::nan("")}) {
    EXPECT_EQ(out_of_range_message([&] { power.set_memory_factor(bad); }),
              "Memory factor must be a positive value less than 1 (so that it doesn't diverge)")
        << bad;
    EXPECT_EQ(power.get_memory_factor(), 0.5);
  }
  // Shows that the recursion, and not just the getter, still uses 0.5 after the rejected calls.
  EXPECT_EQ(OrtelTest::run_mono(power, {1, 1}, {2}), (Signal{0.5, 0.75}));
  EXPECT_NO_THROW(power.set_memory_factor(0.999999));
  EXPECT_NO_THROW(power.set_memory_factor(0));
}

// With both factors at 1 the recursion becomes 0 * v + 1 * y, so the output never leaves its
// starting 0 whatever finite input arrives.
TEST(AttackReleaseFilter, FreshFilterHoldsItsZeroStart) {
  Ortel::AttackReleaseFilter smoother(1);
  EXPECT_EQ(smoother.get_attack_factor(), 1.0);
  EXPECT_EQ(smoother.get_release_factor(), 1.0);
  EXPECT_EQ(OrtelTest::run_mono(smoother, {1, 5, -3, 1e10, 0.5}, {2, 3}), Signal(5, 0.0));
}

struct SmootherCase {
  double attack;
  double release;
  Signal input;
  Signal expected;
};

class SmootherValues : public testing::TestWithParam<SmootherCase> {};

TEST_P(SmootherValues, FollowTheFactorOfTheDirection) {
  const SmootherCase& c = GetParam();
  Ortel::AttackReleaseFilter smoother(1);
  smoother.set_attack_factor(c.attack);
  smoother.set_release_factor(c.release);
  // The first sample forms a block of its own, so the choice of direction for the second one
  // depends on an output carried across a block boundary.
  EXPECT_EQ(OrtelTest::run_mono(smoother, c.input, {1, static_cast<int64_t>(c.input.size()) - 1}),
            c.expected);
}

// With attack 0 the output jumps to 1 at once, then release 0.5 halves it to 0.5 and 0.25. In the
// last case each step is -1 * 1 + 2 * y, giving -1, -3, -7; the output stays below the input, so
// release is not used.
INSTANTIATE_TEST_SUITE_P(
    AttackReleaseFilter, SmootherValues,
    testing::Values(SmootherCase{0, 0.5, {1, 1, 0, 0}, {1, 1, 0.5, 0.25}},
                    SmootherCase{0.5, 0, {1, 1, 0}, {0.5, 0.75, 0}},
                    // Factors above 1 are accepted; the recursion then diverges.
                    SmootherCase{2, 0, {1, 1, 1}, {-1, -3, -7}}));

TEST(AttackReleaseFilter, InputEqualToThePreviousOutputTakesTheAttackFactor) {
  const double a = 0.1;
  const double r = 0.3;
  // The second input equals this first output. In exact arithmetic either factor would then return
  // it unchanged, so only the rounding of the two expressions reveals which factor was taken.
  const double first = (1 - a) * 0.1 + a * 0.0;
  const double attacked = (1 - a) * first + a * first;
  ASSERT_NE(attacked, (1 - r) * first + r * first);  // the two factors must be told apart here
  Ortel::AttackReleaseFilter smoother(1);
  smoother.set_attack_factor(a);
  smoother.set_release_factor(r);
  EXPECT_EQ(OrtelTest::run_mono(smoother, {0.1, first}, {2}), (Signal{first, attacked}));
}

TEST(AttackReleaseFilter, MatchesTheFormulaAcrossBlocks) {
  const Signal input = noise(5000, 11, 1.0);
  const Signal expected = attack_release_reference(input, 0.9, 0.995);
  Ortel::AttackReleaseFilter smoother(1);
  smoother.set_attack_factor(0.9);
  smoother.set_release_factor(0.995);
  Harness harness(smoother, 1, 1);
  EXPECT_EQ(harness.run({input}, {17, 2048, 1, 1000, 1934})[0], expected);
}

// The direction changes of one block choose how the next is computed (a branch per run of one
// direction, or a select per sample), and too many changes switch to the select within a block:
// noise and slow swells in turn make it switch both ways, between blocks and within one, in
// blocks of every length, and every sample still follows the formula.
TEST(AttackReleaseFilter, MatchesTheFormulaWhetherTheDirectionHoldsOrFlips) {
  // Six parts of 700 noise samples and 900 sine samples make 9600, the total of each block list
  // below.
  Signal input;
  for (int part = 0; part < 6; ++part) {
    const Signal flips = noise(700, 20 + part, 1.0);
    input.insert(input.end(), flips.begin(), flips.end());
    for (int j = 0; j < 900; ++j) {
      // Each swell spans about 3.6 radians, a little over half a cycle, so the direction holds for
      // long runs, in contrast to the noise before it.
      input.push_back(std::sin(j * 0.004 + part));
    }
  }
  for (const std::vector<int64_t>& blocks :
       {std::vector<int64_t>{9600}, {64, 64, 512, 1, 300, 4000, 4659}, {777, 3, 2048, 6772}}) {
    Ortel::AttackReleaseFilter smoother(2);
    smoother.set_attack_factor(0.9);
    smoother.set_release_factor(0.995);
    Harness harness(smoother, 2, 2);
    // The second channel gets the signal backwards, so the two channels meet flipping and steady
    // stretches at different times.
    const Signal reversed(input.rbegin(), input.rend());
    const auto out = harness.run({input, reversed}, blocks);
    EXPECT_EQ(out[0], attack_release_reference(input, 0.9, 0.995));
    EXPECT_EQ(out[1], attack_release_reference(reversed, 0.9, 0.995));
  }
}

TEST(AttackReleaseFilter, RateChangeClearsTheHistory) {
  Ortel::AttackReleaseFilter smoother(1);
  smoother.set_attack_factor(0.5);
  smoother.set_release_factor(0.5);
  Harness harness(smoother, 1, 1);
  EXPECT_EQ(harness.run({{1, 1}}, {2})[0], (Signal{0.5, 0.75}));
  // Without the reset the next output would be 0.5 * 1 + 0.5 * 0.75 = 0.875 instead of 0.5.
  smoother.set_output_sampling_rate(OrtelTest::test_rate);
  EXPECT_EQ(harness.step({1}), Signal{0.5});
}

// The start value replaces the history once, before or between blocks; a reset goes back to 0.
TEST(AttackReleaseFilter, StartsFromTheSetPreviousOutput) {
  Ortel::AttackReleaseFilter smoother(2);
  smoother.set_attack_factor(0.5);
  smoother.set_release_factor(0.25);
  Harness harness(smoother, 2, 2);
  smoother.set_previous_output(1.0);
  const Signal x{0.5, 0.5, 2, 2};
  // Starting from 1.0, above the first input, selects the release factor: 0.75 * 0.5 + 0.25 * 1 =
  // 0.625. From 0 the attack factor would have been used.
  auto out = harness.run({x, x}, {3, 1});
  EXPECT_EQ(out[0], attack_release_reference(x, 0.5, 0.25, 1.0));
  EXPECT_EQ(out[1], out[0]);
  smoother.set_previous_output(-4.0);
  // -4 lies below the input 0.5, so the attack factor applies and both channels give 0.25 - 2 =
  // -1.75.
  const double from_minus_four = (1 - 0.5) * 0.5 + 0.5 * -4.0;
  EXPECT_EQ(harness.step({0.5, 0.5}), (Signal{from_minus_four, from_minus_four}));
  smoother.set_output_sampling_rate(OrtelTest::test_rate);
  EXPECT_EQ(harness.step({1, 1}), (Signal{0.5, 0.5}));
}

// After clearing, both recursive filters continue as freshly built ones with the same factors
// would, bit for bit, whatever they had been through.
TEST(EnvelopeFilters, ClearedHistoryContinuesAsAFreshFilter) {
  // The loud signal ends on its largest value, so a sizeable previous output is in place when the
  // history is cleared and any remainder would show in the quiet signal.
  const Signal loud{1, -1, 0.9, -0.8, 1, 1, 0.2, 3};
  const Signal quiet{0.001, -0.002, 0.0015, 0.0005, -0.001};
  const auto power = [] {
    auto f = std::make_unique<Ortel::PowerFilter>(1);
    f->set_memory_factor(0.9);
    return f;
  };
  const auto smoother = [] {
    auto f = std::make_unique<Ortel::AttackReleaseFilter>(1);
    f->set_attack_factor(0.3);
    f->set_release_factor(0.95);
    return f;
  };
  // The two lambdas have different types and return different pointers; wrapping them in
  // std::function with a base-class result lets one loop body serve both filters.
  for (const auto& make : {std::function<std::unique_ptr<Ortel::BaseFilter>()>(power),
                           std::function<std::unique_ptr<Ortel::BaseFilter>()>(smoother)}) {
    const std::unique_ptr<Ortel::BaseFilter> used = make();
    const std::unique_ptr<Ortel::BaseFilter> fresh = make();
    Harness harness(*used, 1, 1);
    harness.run({loud}, {3, 5});
    used->clear_history();
    const Signal after = harness.run({quiet}, {2, 3})[0];
    const Signal expected = OrtelTest::run_mono(*fresh, quiet, {2, 3});
    ASSERT_EQ(after.size(), expected.size());
    // Ordinary equality would accept 0.0 in place of -0.0, so the samples are compared by their
    // bits.
    for (std::size_t i = 0; i < after.size(); ++i)
      EXPECT_TRUE(OrtelTest::same_bits(after[i], expected[i])) << i << ": " << after[i];
  }
}

TEST(AttackReleaseFilter, RejectsNegativeFactorsAndKeepsTheOldOnes) {
  Ortel::AttackReleaseFilter smoother(1);
  smoother.set_attack_factor(0.5);
  smoother.set_release_factor(0.25);
  // Unlike the memory factor, these factors have no upper bound of 1; only values below zero and
  // NaN are refused.
  for (const double bad : {-0.001, -std::numeric_limits<double>::infinity(), std::nan("")}) {
    EXPECT_EQ(out_of_range_message([&] { smoother.set_attack_factor(bad); }),
              "Attack factor must be positive value")
        << bad;
    EXPECT_EQ(out_of_range_message([&] { smoother.set_release_factor(bad); }),
              "Release factor must be positive value")
        << bad;
  }
  EXPECT_EQ(smoother.get_attack_factor(), 0.5);
  EXPECT_EQ(smoother.get_release_factor(), 0.25);
  // The rise uses attack, 0.5 * 1 = 0.5, and the fall uses release, 0.25 * 0.5 = 0.125, so both
  // old factors are shown to be in use.
  EXPECT_EQ(OrtelTest::run_mono(smoother, {1, 0}, {2}), (Signal{0.5, 0.125}));
  EXPECT_NO_THROW(smoother.set_attack_factor(0));
  EXPECT_NO_THROW(smoother.set_release_factor(0));
}
}  // namespace
