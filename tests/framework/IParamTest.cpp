/*
 * Checks how a parameter turns normalised host positions into real values, and real values into
 * text. Each test sets up a fresh IParam with InitContinuous or InitSwitch, adds a curve with
 * SetShape where one is needed, feeds it values and reads the results back. The two tables cover
 * the decimals derived from the step and the text printed with them. The remaining tests cover
 * snapping, the curve in both directions, clamping, NaN and infinity, listed texts, and values
 * that went through a 32-bit float.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include "framework/IParam.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct PrecisionCase {
  double step;
  int precision;
};

// GoogleTest finds this overload through the namespace of PrecisionCase, so a failing case is
// reported by its step instead of as raw bytes.
void PrintTo(const PrecisionCase& c, std::ostream* os) {
  *os << "step " << c.step;
}

class StepPrecision : public ::testing::TestWithParam<PrecisionCase> {};

// The precision is the number of multiplications by ten until the step is whole: 0.25 becomes 2.5,
// then 25, which gives 2. The count stops at 6, so 1e-7 also gives 6.
TEST_P(StepPrecision, DecimalsComeFromMultiplyingTheStepByTen) {
  IParam p;
  p.InitContinuous("x", 0.0, 0.0, 1.0, GetParam().step, "");
  EXPECT_EQ(p.GetPrecision(), GetParam().precision);
}

// 0.07 is not exact in binary: 0.07 x 10 x 10 is 7.000000000000001, so the loop runs to its limit.
INSTANTIATE_TEST_SUITE_P(Steps, StepPrecision,
                         ::testing::Values(PrecisionCase{1, 0}, PrecisionCase{5, 0},
                                           PrecisionCase{0.1, 1}, PrecisionCase{0.5, 1},
                                           PrecisionCase{0.01, 2}, PrecisionCase{0.25, 2},
                                           PrecisionCase{0.001, 3}, PrecisionCase{0.07, 6},
                                           PrecisionCase{1e-7, 6}));

// A switch is a 0 to 1 parameter with step 1 whose normalised input goes to the nearer end, and
// exactly 0.5 goes up to on. FromNormalized must snap the same way as SetNormalized, or a
// previewed value would differ from the one stored.
TEST(IParam, SwitchHasOffOnTextsAndSnapsAtHalf) {
  IParam p;
  p.InitSwitch("Enable", true);
  EXPECT_EQ(p.GetKind(), IParam::Kind::Switch);
  EXPECT_EQ(p.Value(), 1.0);
  EXPECT_EQ(p.GetMin(), 0.0);
  EXPECT_EQ(p.GetMax(), 1.0);
  EXPECT_EQ(p.GetStep(), 1.0);
  EXPECT_EQ(p.GetPrecision(), 0);
  ASSERT_EQ(p.NDisplayTexts(), 2);
  EXPECT_STREQ(p.GetDisplayTextAtIndex(0), "off");
  EXPECT_STREQ(p.GetDisplayTextAtIndex(1), "on");
  EXPECT_EQ(p.GetDisplayTextAtIndex(2), nullptr);
  EXPECT_EQ(p.GetDisplayText(), "on");

  p.SetNormalized(0.49);
  EXPECT_EQ(p.Value(), 0.0);
  EXPECT_EQ(p.GetDisplayText(), "off");
  p.SetNormalized(0.5);
  EXPECT_EQ(p.Value(), 1.0);
  EXPECT_EQ(p.FromNormalized(0.6), 1.0);
  EXPECT_EQ(p.FromNormalized(0.4), 0.0);
}

// The real value is min + (max - min) * n^shape. With range 1 to 100 and shape 2, n = 0.5 gives 1
// + 99 * 0.25 = 25.75. The way back takes the root: sqrt((10 - 1) / 99) is about 0.3015.
TEST(IParam, ShapeMapsBothWaysAroundTheCurve) {
  IParam p;
  p.InitContinuous("Attack", 10.0, 1.0, 100.0, 0.1, "ms");
  p.SetShape(2.0);
  EXPECT_EQ(p.FromNormalized(0.5), 25.75);
  EXPECT_EQ(p.GetNormalized(), 0.30151134457776363);
  // Rooting and squaring again may lose the last bits, hence the comparison with a tolerance of a
  // few units in the last place.
  p.SetNormalized(0.30151134457776363);
  EXPECT_DOUBLE_EQ(p.Value(), 10.0);
  EXPECT_EQ(p.ToNormalized(1.0), 0.0);
  EXPECT_EQ(p.ToNormalized(100.0), 1.0);
  // Continuous values are not snapped to the step.
  p.SetNormalized(0.123);
  EXPECT_EQ(p.Value(), 1.0 + 99.0 * std::pow(0.123, 2.0));
}

// Infinities clamp to the nearest end like other values out of range, but NaN has no nearest end
// and must leave the stored value untouched.
TEST(IParam, RealValuesClampAndNaNKeepsTheCurrentValue) {
  IParam p;
  p.InitContinuous("Threshold", 0.0, -40.0, 0.0, 0.1, "dB");
  p.Set(-12.5);
  p.Set(kNaN);
  EXPECT_EQ(p.Value(), -12.5);
  p.Set(5.0);
  EXPECT_EQ(p.Value(), 0.0);
  p.Set(-100.0);
  EXPECT_EQ(p.Value(), -40.0);
  p.Set(kInf);
  EXPECT_EQ(p.Value(), 0.0);
  p.Set(-kInf);
  EXPECT_EQ(p.Value(), -40.0);
  // Out-of-range real values normalise from the clamped value.
  EXPECT_EQ(p.ToNormalized(7.0), 1.0);
  EXPECT_EQ(p.ToNormalized(-70.0), 0.0);
}

// The clamp has to come before the curve is applied. NaN again keeps the current value, here the
// default of 2.
TEST(IParam, NormalisedValuesOutsideTheUnitRangeStayInside) {
  IParam p;
  p.InitContinuous("Ratio", 2.0, 1.0, 100.0, 1.0, "-");
  p.SetShape(2.0);
  p.SetNormalized(kNaN);
  EXPECT_EQ(p.Value(), 2.0);
  // With shape 2 a negative n squared would land near the maximum; it must mean the minimum.
  p.SetNormalized(-1.0);
  EXPECT_EQ(p.Value(), 1.0);
  p.SetNormalized(-kInf);
  EXPECT_EQ(p.Value(), 1.0);
  p.SetNormalized(1.5);
  EXPECT_EQ(p.Value(), 100.0);
  p.SetNormalized(kInf);
  EXPECT_EQ(p.Value(), 100.0);
}

struct TextCase {
  double step;
  double value;
  const char* text;
};

void PrintTo(const TextCase& c, std::ostream* os) {
  *os << c.value << " at step " << c.step;
}

class DisplayText : public ::testing::TestWithParam<TextCase> {};

// The range of -100 to 100 is wide enough that no listed value is clamped, so only the step
// decides how the text looks.
TEST_P(DisplayText, FormatsWithTheDerivedDecimals) {
  IParam p;
  p.InitContinuous("x", 0.0, -100.0, 100.0, GetParam().step, "");
  p.Set(GetParam().value);
  EXPECT_EQ(p.GetDisplayText(), GetParam().text);
}

// Precision 0 prints the truncated value, not the rounded one. A value that rounds to zero
// shows no sign; one that rounds below it keeps it.
INSTANTIATE_TEST_SUITE_P(Values, DisplayText,
                         ::testing::Values(TextCase{1, 2.0, "2"}, TextCase{1, 2.7, "2"},
                                           TextCase{1, -2.7, "-2"}, TextCase{0.1, 10.0, "10.0"},
                                           TextCase{0.1, -12.5, "-12.5"},
                                           TextCase{0.1, 25.75, "25.8"},
                                           TextCase{0.01, 0.5, "0.50"}, TextCase{0.01, 1.0, "1.00"},
                                           TextCase{0.1, -0.04, "0.0"}, TextCase{0.1, -0.0, "0.0"},
                                           TextCase{0.01, -0.004, "0.00"},
                                           TextCase{0.1, -0.06, "-0.1"}, TextCase{1, -0.5, "0"}));

// 0.99 truncates to index 0 and reads "off", although setting a normalised 0.99 would switch on.
// Passing false skips the listed texts and prints the number.
TEST(IParam, DisplayTextIsLookedUpForTheTruncatedValue) {
  IParam p;
  p.InitSwitch("Link", false);
  EXPECT_EQ(p.GetDisplayTextFor(0.99), "off");
  EXPECT_EQ(p.GetDisplayTextFor(1.0), "on");
  EXPECT_EQ(p.GetDisplayTextFor(1.0, false), "1");
  p.SetDisplayText(1, "");
  EXPECT_EQ(p.GetDisplayTextFor(1.0), "1");  // an empty text falls back to the number

  double v = -1;
  // The text was emptied above and has to be put back before it can be looked up. The match is
  // case-sensitive.
  p.SetDisplayText(1, "on");
  EXPECT_TRUE(p.MapDisplayText("on", v));
  EXPECT_EQ(v, 1.0);
  EXPECT_FALSE(p.MapDisplayText("On", v));
  EXPECT_FALSE(p.MapDisplayText("", v));
}

// Hosts that keep normalised values as 32-bit floats: every whole ratio comes back a few float
// ulps off and must still show itself, while a real fraction still truncates.
TEST(IParam, WholeValuesFromFloatRoundedNormalisedValuesShowThemselves) {
  // With shape 2, the ratio 2 sits at sqrt(1 / 99); rounded to a float and squared again it can
  // land just below 2, where plain truncation would show "1".
  IParam ratio;
  ratio.InitContinuous("Ratio", 2.0, 1.0, 100.0, 1.0, "-");
  ratio.SetShape(2.0);
  for (int v = 1; v <= 100; ++v) {
    const float n = static_cast<float>(ratio.ToNormalized(v));
    EXPECT_EQ(ratio.GetDisplayTextFor(ratio.FromNormalized(n)), std::to_string(v)) << v;
  }
  IParam whole;
  whole.InitContinuous("x", 0.0, -100.0, 100.0, 1.0, "");
  whole.SetDisplayText(2, "two");
  // The rows close in on the tolerance from both sides: near 100, a shortfall of 0.00001 still
  // counts as whole and one of 0.0001 does not. Real fractions are cut towards zero, so -2.5 shows
  // "-2".
  const struct {
    double value;
    const char* text;
  } cases[] = {{1.99999997, "two"}, {25.75, "25"},      {1.999, "1"}, {99.9999, "99"},
               {99.99999, "100"},   {-2.9999999, "-3"}, {-2.5, "-2"}, {0.99999997, "1"},
               {0.9999, "0"},       {kNaN, "nan"}};
  for (const auto& c : cases) EXPECT_EQ(whole.GetDisplayTextFor(c.value), c.text) << c.value;
  IParam link;
  link.InitSwitch("Link", false);
  EXPECT_EQ(link.GetDisplayTextFor(0.99999997), "on");  // the listed text of the snapped value
}

}  // namespace
