/*
 * Tests both ends of a filter graph and the driver that pulls it. The source copies from a
 * caller's array into its output buffers, and the sink copies from its upstream buffers into
 * another array. Each keeps its own position, which advances by the requested block size even past
 * the end of the array and returns to 0 on set_pointer. Processing a sink first makes its upstream
 * filters compute the same block, so source and sink advance together unless one of them is
 * repointed.
 */
#include "DspTestSupport.h"

#include "dsp/InPointerFilter.h"
#include "dsp/OutPointerFilter.h"
#include "dsp/PipelineGlobalSinkFilter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

namespace {
using OrtelTest::Signal;

// Makes the inherited buffers and position accessible, so a test can look at the source without
// attaching a sink.
class Source : public Ortel::InPointerFilter {
public:
  using InPointerFilter::InPointerFilter;
  using InPointerFilter::output_arrays;
  using InPointerFilter::position;

  // Copies the start of one output buffer. Call it after process() and with a size no larger than
  // that block, since the buffer holds only the latest block.
  Signal channel(int c, int64_t size) const {
    return Signal(output_arrays[static_cast<std::size_t>(c)],
                  output_arrays[static_cast<std::size_t>(c)] + size);
  }
};

class Sink : public Ortel::OutPointerFilter {
public:
  using OutPointerFilter::OutPointerFilter;
  using OutPointerFilter::position;
};

// Counts how often it is computed; writes zeros on its outputs.
class Counter : public Ortel::TypedBaseFilter<double> {
public:
  // With no inputs it acts as a source; with one it can sit downstream of another Counter.
  explicit Counter(int32_t inputs = 0) : TypedBaseFilter<double>(inputs, 1) {}
  int calls = 0;

protected:
  void process_impl(int64_t size) override {
    ++calls;
    std::fill(output_arrays[0], output_arrays[0] + size, 0.0);
  }
};

void at_48k(Ortel::BaseFilter& filter) {
  filter.set_input_sampling_rate(48000);
}

TEST(InPointerFilter, ChannelMajorPadsWithZerosBeyondTheEnd) {
  const Signal array{0, 1, 2, 3, 10, 11, 12, 13};
  // The two dimensions follow the memory layout: channels then samples here, but samples then
  // channels when the last argument is true.
  Source source(array.data(), 2, 4, false);
  at_48k(source);
  source.process(6);
  EXPECT_EQ(source.channel(0, 6), (Signal{0, 1, 2, 3, 0, 0}));
  EXPECT_EQ(source.channel(1, 6), (Signal{10, 11, 12, 13, 0, 0}));
  // The position counts samples asked for, not samples available, so it goes to 6 although the
  // array holds 4 per channel.
  EXPECT_EQ(source.position, 6);
  source.process(2);
  EXPECT_EQ(source.channel(0, 2), (Signal{0, 0}));
  EXPECT_EQ(source.channel(1, 2), (Signal{0, 0}));
  EXPECT_EQ(source.position, 8);
}

TEST(InPointerFilter, SampleMajorDeinterleaves) {
  const Signal array{1, -1, 2, -2, 3, -3};
  Source source(array.data(), 3, 2, true);
  at_48k(source);
  source.process(3);
  EXPECT_EQ(source.channel(0, 3), (Signal{1, 2, 3}));
  EXPECT_EQ(source.channel(1, 3), (Signal{-1, -2, -3}));

  // An offset of two doubles skips one sample of both channels. The length passed is per channel,
  // and the channel count stays as constructed.
  source.set_pointer(array.data() + 2, 2);  // samples 1 and 2 only
  EXPECT_EQ(source.position, 0);
  source.process(2);
  // The previous block used up both samples, so this one is padding throughout.
  source.process(3);
  EXPECT_EQ(source.channel(0, 3), (Signal{0, 0, 0}));
  source.set_pointer(array.data(), 3);
  source.process(1);
  // One sample is already consumed, so this block starts at the second, finds two and pads two.
  source.process(4);
  EXPECT_EQ(source.channel(0, 4), (Signal{2, 3, 0, 0}));
  EXPECT_EQ(source.channel(1, 4), (Signal{-2, -3, 0, 0}));
  EXPECT_EQ(source.position, 5);
}

TEST(InPointerFilter, EmptyBlocksAndANullArrayReadNothing) {
  // A length of 0 is what allows the null array: each requested sample lies beyond the end and
  // becomes zero without a read.
  Source source(nullptr, 1, 0, false);
  at_48k(source);
  source.process(0);
  EXPECT_EQ(source.position, 0);
  source.process(16);
  EXPECT_EQ(source.channel(0, 16), Signal(16, 0.0));
  EXPECT_EQ(source.position, 16);
  source.process(0);
  EXPECT_EQ(source.position, 16);
}

class SinkLayouts : public testing::TestWithParam<bool> {};

// Sink with N = 4 samples per channel, two channels, already at position 2: a block of 4
// writes its first two samples into positions 2 and 3 of each channel and drops the rest.
TEST_P(SinkLayouts, DropsSamplesBeyondTheEndOfTheArray) {
  const bool interleaved = GetParam();
  const Signal input{1, 2, 3, 4, 5, 6, 101, 102, 103, 104, 105, 106};  // channel-major, 6 samples
  Ortel::InPointerFilter source(input.data(), 2, 6, false);
  // The sink's array sits between guard values that must never change.
  Signal memory(4 + 8 + 4, -7.0);
  // Four guard values lie on each side of the eight samples, so a write just outside the array
  // changes the comparison below.
  double* array = memory.data() + 4;
  Sink sink(array, interleaved ? 4 : 2, interleaved ? 2 : 4, interleaved);
  sink.set_input_port(0, &source, 0);
  sink.set_input_port(1, &source, 1);
  at_48k(source);
  at_48k(sink);

  sink.process(2);
  EXPECT_EQ(sink.position, 2);
  // The source delivers its samples 2 to 5. The sink has room for 3, 4 and 103, 104, while 5, 6
  // and 105, 106 are dropped.
  sink.process(4);
  EXPECT_EQ(sink.position, 6);
  const Signal expected =
      interleaved ? Signal{-7, -7, -7, -7, 1, 101, 2, 102, 3, 103, 4, 104, -7, -7, -7, -7}
                  : Signal{-7, -7, -7, -7, 1, 2, 3, 4, 101, 102, 103, 104, -7, -7, -7, -7};
  EXPECT_EQ(memory, expected);

  sink.process(0);
  EXPECT_EQ(sink.position, 6);
  EXPECT_EQ(memory, expected);
}

TEST_P(SinkLayouts, WritesOnlyFromTheCurrentPosition) {
  const bool interleaved = GetParam();
  const Signal input{1, 2, 3, 4, 5, 6, 101, 102, 103, 104, 105, 106};
  Ortel::InPointerFilter source(input.data(), 2, 6, false);
  Signal array(8, -7.0);
  Sink sink(array.data(), interleaved ? 4 : 2, interleaved ? 2 : 4, interleaved);
  sink.set_input_port(0, &source, 0);
  sink.set_input_port(1, &source, 1);
  at_48k(source);
  at_48k(sink);
  sink.process(1);
  // Only the sink goes back to position 0, so the next block overwrites the 1 and 101 just written
  // with 2 and 102. The last two positions of each channel keep their filler.
  sink.set_pointer(array.data(), 4);  // restart; the source goes on with its sample 1
  sink.process(2);
  const Signal expected =
      interleaved ? Signal{2, 102, 3, 103, -7, -7, -7, -7} : Signal{2, 3, -7, -7, 102, 103, -7, -7};
  EXPECT_EQ(array, expected);
}

// A 32-bit target gets each sample rounded to float, in the same places and with the same
// bounds; pointing the sink at a 64-bit array again writes doubles.
TEST_P(SinkLayouts, NarrowsIntoAFloatArray) {
  const bool interleaved = GetParam();
  // Besides values that need rounding, 1e-46 is too small for a float and becomes 0, and 1e300 is
  // too large and becomes infinity in IEEE arithmetic.
  const Signal input{0.1, 1e-46, 3, 1e300, 5, 6, -0.1, 102, 1.0 / 3, 104, 105, 106};
  Ortel::InPointerFilter source(input.data(), 2, 6, false);
  std::vector<float> memory(2 + 8 + 2, -7.0f);
  float* array = memory.data() + 2;
  Sink sink(static_cast<double*>(nullptr), interleaved ? 4 : 2, interleaved ? 2 : 4, interleaved);
  // The sink was built with room for four samples but a null array, so it needs this target before
  // the first non-empty block. The float pointer selects 32-bit output.
  sink.set_pointer(array, 4);
  sink.set_input_port(0, &source, 0);
  sink.set_input_port(1, &source, 1);
  at_48k(source);
  at_48k(sink);
  sink.process(6);
  const auto f = [](double v) { return static_cast<float>(v); };
  const std::vector<float> expected =
      interleaved ? std::vector<float>{-7,   -7,         f(0.1),   f(-0.1), f(1e-46), f(102),
                                       f(3), f(1.0 / 3), f(1e300), f(104),  -7,       -7}
                  : std::vector<float>{-7,      -7,     f(0.1),     f(1e-46), f(3), f(1e300),
                                       f(-0.1), f(102), f(1.0 / 3), f(104),   -7,   -7};
  EXPECT_EQ(memory, expected);

  Signal doubles(8, -7.0);
  sink.set_pointer(doubles.data(), 4);
  // Switching targets and running an empty block must write to neither the old float array nor the
  // new double one.
  sink.process(0);
  EXPECT_EQ(memory, expected);
  EXPECT_EQ(doubles, Signal(8, -7.0));
}

INSTANTIATE_TEST_SUITE_P(OutPointerFilter, SinkLayouts, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "SampleMajor" : "ChannelMajor";
                         });

TEST(OutPointerFilter, NullArrayWithNoRoomWritesNothing) {
  Counter upstream;
  Sink sink(nullptr, 1, 0, false);
  sink.set_input_port(0, &upstream, 0);
  at_48k(upstream);
  at_48k(sink);
  // The room is 0, so the null pointer is not written through, yet the position still advances by
  // the full block.
  sink.process(32);
  EXPECT_EQ(sink.position, 32);
}

class Streaming : public testing::TestWithParam<bool> {};

// A long array streamed through source and sink in uneven blocks, without set_pointer in
// between, comes out unchanged; blocks past the end are padded and dropped.
TEST_P(Streaming, CarriesOnWhereThePreviousBlockStopped) {
  const bool interleaved = GetParam();
  const int64_t length = 1000;
  Signal input(static_cast<std::size_t>(2 * length));
  // Distinct values from 0.5 to 1999.5 make a swapped, repeated or shifted sample visible.
  std::iota(input.begin(), input.end(), 0.5);
  Signal output(input.size(), -1.0);
  Ortel::InPointerFilter source(input.data(), interleaved ? static_cast<int32_t>(length) : 2,
                                interleaved ? 2 : length, interleaved);
  Ortel::OutPointerFilter sink(output.data(), interleaved ? static_cast<int32_t>(length) : 2,
                               interleaved ? 2 : length, interleaved);
  sink.set_input_port(0, &source, 0);
  sink.set_input_port(1, &source, 1);
  Ortel::PipelineGlobalSinkFilter driver;
  driver.add_filter(&sink);
  for (Ortel::BaseFilter* f :
       {static_cast<Ortel::BaseFilter*>(&source), static_cast<Ortel::BaseFilter*>(&sink),
        static_cast<Ortel::BaseFilter*>(&driver)}) {
    at_48k(*f);
  }
  // The first six blocks cover 623 samples. The last asks for 600 when 377 remain, so the source
  // pads 223 and the sink drops them.
  for (int64_t block : {7, 100, 3, 0, 512, 1, 600}) {
    driver.process(block);
  }
  EXPECT_EQ(output, input);
}

INSTANTIATE_TEST_SUITE_P(Endpoints, Streaming, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "SampleMajor" : "ChannelMajor";
                         });

TEST(PipelineGlobalSinkFilter, RegistersAFilterOnlyOnce) {
  Counter sink;
  Ortel::PipelineGlobalSinkFilter driver;
  driver.add_filter(&sink);
  driver.add_filter(&sink);
  // A null filter is ignored: the driver still runs normally afterwards.
  driver.add_filter(nullptr);
  at_48k(sink);
  at_48k(driver);
  driver.process(8);
  driver.process(8);
  // Two blocks give two calls; a second registration that counted would risk computing the filter
  // twice per block.
  EXPECT_EQ(sink.calls, 2);
}

TEST(PipelineGlobalSinkFilter, FilterSharedByTwoSinksRunsOncePerBlock) {
  Counter shared;
  Counter left(1);
  Counter right(1);
  // Both sinks read the same output port, so each of them asks for the shared filter's block.
  left.set_input_port(0, &shared, 0);
  right.set_input_port(0, &shared, 0);
  Ortel::PipelineGlobalSinkFilter driver;
  driver.add_filter(&left);
  driver.add_filter(&right);
  for (Ortel::BaseFilter* f :
       {static_cast<Ortel::BaseFilter*>(&shared), static_cast<Ortel::BaseFilter*>(&left),
        static_cast<Ortel::BaseFilter*>(&right), static_cast<Ortel::BaseFilter*>(&driver)}) {
    at_48k(*f);
  }
  driver.process(64);
  driver.process(64);
  driver.process(64);
  // Three blocks with two consumers must give 3 calls, not 6. A second computation in the same
  // block would advance a filter with history twice.
  EXPECT_EQ(shared.calls, 3);
  EXPECT_EQ(left.calls, 3);
  EXPECT_EQ(right.calls, 3);
}
}  // namespace
