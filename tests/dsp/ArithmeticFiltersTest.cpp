/*
 * Feeds short hand-made signals through four arithmetic filters and compares the results mostly
 * with exact equality, so the expected values are chosen or computed to round the same way.
 * Harness wires a filter between a source and a sink, and each run() points both at new arrays
 * while the filter keeps its settings. A setter therefore takes effect on the next run without
 * rewiring.
 */
#include "DspTestSupport.h"

#include "dsp/DryWetFilter.h"
#include "dsp/MiddleSideFilter.h"
#include "dsp/SumFilter.h"
#include "dsp/VolumeFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace {
using OrtelTest::Harness;
using OrtelTest::Signal;

TEST(MiddleSideFilter, SumAndDifferenceWithoutHalving) {
  Ortel::MiddleSideFilter ms;
  Harness harness(ms, 2, 2);
  EXPECT_EQ(harness.step({1, 0}), (Signal{1, 1}));
  EXPECT_EQ(harness.step({1, 1}), (Signal{2, 0}));
  // The outputs are a + b and a - b with no factor of one half, so two inputs of 1e308 overflow to
  // infinity in the sum while their difference is 0.
  const auto out = harness.run({{0.25, -3, 1e308}, {0.5, 2, 1e308}}, {3});
  EXPECT_EQ(out[0], (Signal{0.75, -1, std::numeric_limits<double>::infinity()}));
  EXPECT_EQ(out[1], (Signal{-0.25, -5, 0}));
}

TEST(MiddleSideFilter, TwoConversionsDoubleTheSignal) {
  Ortel::MiddleSideFilter encoder;
  Ortel::MiddleSideFilter decoder;
  Harness harness(encoder, 2, 2);
  // The harness knows only the encoder, so the decoder needs its own rate, and the sink's ports
  // must be relinked to it. The samples 0.5 and 0.125 become 0.625 and 0.375, then 1 and 0.25.
  decoder.set_input_sampling_rate(OrtelTest::test_rate);
  decoder.set_input_port(0, &encoder, 0);
  decoder.set_input_port(1, &encoder, 1);
  harness.sink.set_input_port(0, &decoder, 0);
  harness.sink.set_input_port(1, &decoder, 1);
  const auto out = harness.run({{0.5, -0.25}, {0.125, 1}}, {2});
  EXPECT_EQ(out[0], (Signal{1, -0.5}));
  EXPECT_EQ(out[1], (Signal{0.25, 2}));
}

TEST(VolumeFilter, FreshFilterPassesItsInputUnchanged) {
  Ortel::VolumeFilter volume(1);
  EXPECT_EQ(volume.get_volume(), 1.0);
  // The subnormal, the huge value and the negative zero would reveal a flush, an overflow or a
  // lost sign. Bits are compared because -0.0 == 0.0 holds.
  const Signal input{0.3, -1e-310, 5e300, -0.0};
  const Signal out = OrtelTest::run_mono(volume, input, {4});
  for (std::size_t j = 0; j < input.size(); ++j) {
    EXPECT_TRUE(OrtelTest::same_bits(out[j], input[j])) << j;
  }
}

TEST(VolumeFilter, DecibelSetterStoresAPowerOfTen) {
  Ortel::VolumeFilter volume(1);
  volume.set_volume_db(0);
  EXPECT_EQ(volume.get_volume(), 1.0);
  volume.set_volume_db(-6);
  // The factor is an amplitude, 10^(dB / 20), so -6 gives 10^-0.3, which is close to one half but
  // not equal to it.
  EXPECT_EQ(volume.get_volume(), 0.5011872336272722);
  volume.set_volume_db(20);
  EXPECT_EQ(volume.get_volume(), 10.0);
  EXPECT_EQ(OrtelTest::run_mono(volume, {0.25, -2}, {2}), (Signal{2.5, -20}));
}

TEST(VolumeFilter, AcceptsAnyFactorOnEveryChannel) {
  Ortel::VolumeFilter volume(2);
  Harness harness(volume, 2, 2);
  for (const double factor : {-0.5, 0.0, 3.0}) {
    volume.set_volume(factor);
    EXPECT_EQ(volume.get_volume(), factor);
    EXPECT_EQ(harness.step({0.7, -4}), (Signal{factor * 0.7, factor * -4}));
  }
}

TEST(SumFilter, AddsBothInputs) {
  Ortel::SumFilter sum;
  Harness harness(sum, 2, 1);
  const auto out = harness.run({{1, 2.5, 0.1}, {3, -2.5, 0.2}}, {2, 1});
  EXPECT_EQ(out[0], (Signal{4, 0, 0.1 + 0.2}));
}

class DryWet : public testing::Test {
protected:
  Ortel::DryWetFilter mixer{2};
  Harness harness{mixer, 4, 2};
  // Processed and unprocessed of channel 0, then of channel 1.
  const std::vector<Signal> inputs{{0.8, -0.3}, {0.1, 0.7}, {-1, 0.25}, {0.5, 0.125}};

  std::vector<Signal> expected(double w) const {
    std::vector<Signal> out(2, Signal(2));
    for (std::size_t c = 0; c < 2; ++c) {
      for (std::size_t j = 0; j < 2; ++j) {
        out[c][j] = w * inputs[2 * c][j] + (1 - w) * inputs[2 * c + 1][j];
      }
    }
    return out;
  }
};

TEST_F(DryWet, DefaultIsTheProcessedSignalOnly) {
  EXPECT_EQ(mixer.get_dry_wet(), 1.0);
  const auto out = harness.run(inputs, {2});
  EXPECT_EQ(out[0], inputs[0]);
  EXPECT_EQ(out[1], inputs[2]);
}

TEST_F(DryWet, MixesEachChannelsOwnPair) {
  mixer.set_dry_wet(0);
  auto out = harness.run(inputs, {2});
  EXPECT_EQ(out[0], inputs[1]);
  EXPECT_EQ(out[1], inputs[3]);

  mixer.set_dry_wet(0.5);
  out = harness.run(inputs, {1, 1});
  EXPECT_EQ(out, expected(0.5));
  // Worked out by hand, independently of expected(): 0.5 * -1 + 0.5 * 0.5 = -0.25 and 0.5 * 0.25 +
  // 0.5 * 0.125 = 0.1875.
  EXPECT_EQ(out[1], (Signal{-0.25, 0.1875}));

  mixer.set_dry_wet(0.3);
  EXPECT_EQ(harness.run(inputs, {2}), expected(0.3));
}

TEST_F(DryWet, RejectsValuesOutsideZeroToOneAndKeepsTheOldOne) {
  mixer.set_dry_wet(0.3);
  // NaN makes both v < 0 and v > 1 false, so a range check built from those two alone would accept
  // it.
  for (const double bad :
       {1.0000001, -0.0000001, std::nan(""), std::numeric_limits<double>::infinity()}) {
    try {
      mixer.set_dry_wet(bad);
      ADD_FAILURE() << "accepted " << bad;
    } catch (const std::out_of_range& e) {
      EXPECT_STREQ(e.what(), "Dry/wet must be a value between 0 and 1");
    }
    EXPECT_EQ(mixer.get_dry_wet(), 0.3);
    EXPECT_EQ(harness.run(inputs, {2}), expected(0.3));
  }
  EXPECT_NO_THROW(mixer.set_dry_wet(1));
  EXPECT_NO_THROW(mixer.set_dry_wet(0));
}
}  // namespace
