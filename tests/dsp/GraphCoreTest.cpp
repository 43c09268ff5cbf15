/*
 * Exercises the pull-driven filter graph: processing a filter first asks the sources on its input
 * ports for samples, scaled by its rates, and then runs its own computation. A probe filter
 * records the block sizes and history it is given, and produces a running count from which the
 * expected values can be worked out by hand. The cases cover connecting ports, how often and with
 * what size a source runs, and how buffers grow, alias or carry samples between blocks. Rates are
 * often set after connecting, because they are compared at the moment of connection.
 */
#include "DspTestSupport.h"

#include "dsp/PipelineGlobalSinkFilter.h"
#include "dsp/TypedBaseFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
using Ortel::BaseFilter;
using OrtelTest::Signal;

// The tests compare whole messages, so they also establish which check fired when several
// conditions are wrong at once.
const char* const output_port_message = "Output port does not exist for this filter";
const char* const input_port_message = "Input port doesn't exist for this filter";
const char* const rate_mismatch_message =
    "Input sample rate from this filter must be equal to the output sample rate of the connected "
    "filter";
const char* const zero_rate_message =
    "Output sampling rate is 0, must be non 0 to compute the needed size for filters processing";

// Records what the cycle hands it. Without inputs it writes a ramp 1, 2, 3, ... continuing
// across blocks on every output; with inputs (and `copies_input`) it copies input 0.
class Probe : public Ortel::TypedBaseFilter<double> {
public:
  Probe(int32_t inputs, int32_t outputs, int32_t history = 0, int32_t in_history = 0)
      : TypedBaseFilter<double>(inputs, outputs) {
    // The histories are set in the constructor, before any buffer exists, because a buffer is laid
    // out with that many elements in front of the block.
    output_history = history;
    input_history = in_history;
  }

  using TypedBaseFilter<double>::input_arrays;
  using TypedBaseFilter<double>::input_capacities;
  using TypedBaseFilter<double>::input_storage;
  using TypedBaseFilter<double>::needs_processing;
  using TypedBaseFilter<double>::output_arrays;
  using TypedBaseFilter<double>::output_capacities;
  using TypedBaseFilter<double>::output_storage;

  // Turned off where a consumer asks its source for a different length than its own. A consumer
  // producing 64 samples from a 58-sample input would otherwise read past the end of it.
  bool copies_input = true;
  std::vector<int64_t> sizes;
  std::vector<Signal> seen_output_history;  // elements -h .. -1 of output 0, per call
  std::vector<Signal> seen_input_history;   // elements -h .. -1 of input 0, per call
  double counter = 0;

protected:
  // The history is captured before anything is written. The array pointers address the first
  // sample of the block and the history lies at negative indexes; a port without a buffer has a
  // null pointer and records nothing.
  void process_impl(int64_t size) override {
    sizes.push_back(size);
    if (output_port_count > 0 && output_history > 0 && output_arrays[0] != nullptr) {
      seen_output_history.emplace_back(output_arrays[0] - output_history, output_arrays[0]);
    }
    if (input_port_count > 0 && input_history > 0 && input_arrays[0] != nullptr) {
      seen_input_history.emplace_back(input_arrays[0] - input_history, input_arrays[0]);
    }
    for (int64_t i = 0; i < size; ++i) {
      // The counter advances once per sample, outside the loop over the outputs, so every output
      // port carries the same ramp.
      const double value = (input_port_count > 0 && copies_input) ? input_arrays[0][i] : ++counter;
      for (int32_t j = 0; j < output_port_count; ++j) {
        output_arrays[static_cast<std::size_t>(j)][i] = value;
      }
    }
  }
};

// A per-port table's elements in port order, whatever holds them.
template <typename Table>
std::vector<typename Table::value_type> elements(const Table& table) {
  return {table.begin(), table.end()};
}

// The input rate goes first: it also fills an output rate that is still 0, and the second call
// then puts the requested value in place.
void set_rates(BaseFilter& filter, int32_t input_rate, int32_t output_rate) {
  filter.set_input_sampling_rate(input_rate);
  filter.set_output_sampling_rate(output_rate);
}

// Only std::runtime_error is turned into text; other exceptions, such as std::bad_alloc, pass
// through and fail the test. A call that does not throw returns a marker, so it shows up as a
// plain string mismatch.
template <typename F>
std::string runtime_message(F&& f) {
  try {
    f();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "(no exception)";
}

// Connecting

struct BadConnection {
  int32_t input_port;
  int32_t source_port;
  const char* message;
};

class ConnectionChecks : public testing::TestWithParam<BadConnection> {};

TEST_P(ConnectionChecks, RejectsBadPortsWithoutStoringAnything) {
  const BadConnection& c = GetParam();
  Probe source(0, 1);
  Probe target(2, 1);
  // Both filters still have rate 0 here, so the rates agree and only the port numbers can cause
  // the failure. The target has inputs 0 and 1, which puts 2 and -1 just outside the range.
  EXPECT_EQ(runtime_message([&] { target.set_input_port(c.input_port, &source, c.source_port); }),
            c.message);

  // Nothing was stored: port 0 is still unconnected.
  set_rates(source, 48000, 48000);
  set_rates(target, 48000, 48000);
  EXPECT_EQ(runtime_message([&] { target.process(4); }), "Input port 0 is not connected");
}

INSTANTIATE_TEST_SUITE_P(FilterConnection, ConnectionChecks,
                         testing::Values(BadConnection{2, 0, input_port_message},
                                         BadConnection{-1, 0, input_port_message},
                                         BadConnection{0, 1, output_port_message},
                                         BadConnection{0, -1, output_port_message},
                                         // Both wrong: the output-port message wins.
                                         BadConnection{2, -1, output_port_message},
                                         BadConnection{-1, 7, output_port_message}));

TEST(FilterConnection, NullSourceIsRejectedAsAMissingOutputPort) {
  Probe target(1, 1);
  EXPECT_EQ(runtime_message([&] { target.set_input_port(0, nullptr, 0); }), output_port_message);
}

TEST(FilterConnection, RateMismatchThrowsButKeepsTheConnection) {
  Probe source(0, 1);
  Probe target(1, 1);
  set_rates(source, 44100, 44100);
  set_rates(target, 48000, 48000);
  EXPECT_EQ(runtime_message([&] { target.set_input_port(0, &source, 0); }), rate_mismatch_message);

  // The connection was stored before the rates were compared. The target's own input and output
  // rates are equal, so it asks for 8 samples unscaled, whatever the source's rate is.
  target.process(8);
  ASSERT_EQ(source.sizes, std::vector<int64_t>{8});
  EXPECT_EQ(target.input_arrays[0], source.output_arrays[0]);
  EXPECT_EQ(target.output_arrays[0][7], 8.0);
}

TEST(FilterConnection, RatesAreComparedOnlyWhenConnecting) {
  Probe source(0, 1);
  Probe target(1, 1);
  EXPECT_NO_THROW(target.set_input_port(0, &source, 0));  // both rates still 0
  set_rates(source, 44100, 44100);
  set_rates(target, 48000, 48000);
  // The rates now differ, but processing does not compare them with the source's; it only needs
  // the consumer's own two rates for scaling.
  EXPECT_NO_THROW(target.process(4));
}

TEST(FilterRates, InputRateAlsoSetsAnUnsetOutputRate) {
  Probe fresh(0, 1);
  fresh.set_input_sampling_rate(44100);
  EXPECT_EQ(fresh.get_input_sampling_rate(), 44100);
  EXPECT_EQ(fresh.get_output_sampling_rate(), 44100);

  // An output rate that is already set survives a later input rate, which is how a filter gets
  // different rates on its two sides.
  Probe resampling(0, 1);
  resampling.set_output_sampling_rate(96000);
  resampling.set_input_sampling_rate(48000);
  EXPECT_EQ(resampling.get_input_sampling_rate(), 48000);
  EXPECT_EQ(resampling.get_output_sampling_rate(), 96000);
}

// Pull cycle

class SharedSource : public testing::TestWithParam<bool> {};

// Two consumers of one source ask it for different lengths: it runs once per cycle, with
// the length of the consumer that pulls first.
TEST_P(SharedSource, IsComputedOncePerCycleWithTheFirstPullsSize) {
  const bool plain_first = GetParam();
  Probe source(0, 1);
  Probe plain(1, 1);     // asks its source for `size`
  Probe doubling(1, 1);  // asks its source for 2 * size
  plain.copies_input = doubling.copies_input = false;
  plain.set_input_port(0, &source, 0);
  // Connected while all rates are still 0. Once they are set, the 96000 input rate here would not
  // match the source's 48000 and connecting would throw.
  doubling.set_input_port(0, &source, 0);
  Ortel::PipelineGlobalSinkFilter driver;
  // Registration order decides who pulls first, and the test parameter swaps it.
  driver.add_filter(plain_first ? static_cast<BaseFilter*>(&plain) : &doubling);
  driver.add_filter(plain_first ? static_cast<BaseFilter*>(&doubling) : &plain);
  set_rates(source, 48000, 48000);
  set_rates(plain, 48000, 48000);
  set_rates(doubling, 96000, 48000);
  set_rates(driver, 48000, 48000);

  driver.process(32);
  driver.process(16);
  // If the plain consumer leads, the source runs with 32 and then 16. If the doubling one leads,
  // it runs with 64 and 32, because 96000 / 48000 doubles each request. The second cycle proves
  // that the source was marked again.
  const std::vector<int64_t> expected =
      plain_first ? std::vector<int64_t>{32, 16} : std::vector<int64_t>{64, 32};
  EXPECT_EQ(source.sizes, expected);
  EXPECT_EQ(plain.sizes, (std::vector<int64_t>{32, 16}));
  EXPECT_EQ(doubling.sizes, (std::vector<int64_t>{32, 16}));
  EXPECT_FALSE(source.needs_processing);
}

INSTANTIATE_TEST_SUITE_P(PullCycle, SharedSource, testing::Bool());

TEST(PullCycle, ProcessMarksTheWholeUpstreamGraphAgain) {
  Probe first(0, 1);
  Probe middle(1, 1);
  Probe last(1, 1);
  middle.set_input_port(0, &first, 0);
  last.set_input_port(0, &middle, 0);
  for (BaseFilter* f : {static_cast<BaseFilter*>(&first), static_cast<BaseFilter*>(&middle),
                        static_cast<BaseFilter*>(&last)}) {
    set_rates(*f, 48000, 48000);
  }
  last.process(4);
  last.process(3);
  EXPECT_EQ(first.sizes, (std::vector<int64_t>{4, 3}));
  EXPECT_EQ(middle.sizes, (std::vector<int64_t>{4, 3}));
  // The ramp continues across the two calls: the first block is 1 to 4 and the second is 5, 6, 7,
  // passed through both copying filters.
  EXPECT_EQ(last.output_arrays[0][2], 7.0);

  // A filter already computed is skipped by process_if_needed until it is marked again.
  last.process_if_needed(5);
  EXPECT_EQ(last.sizes.size(), 2u);
  // Marking travels upstream through the input connections, so one call on the last filter is
  // enough to have the whole chain computed again.
  last.mark_for_processing();
  EXPECT_TRUE(first.needs_processing);
  EXPECT_TRUE(middle.needs_processing);
  last.process_if_needed(5);
  EXPECT_EQ(first.sizes.back(), 5);
}

TEST(PullCycle, UnconnectedPortFailsAfterLowerPortsWereComputed) {
  Probe low_source(0, 1);
  // Connected to port 1 of a filter whose port 0 stays empty; it must never run, because ports are
  // handled in ascending order.
  Probe high_source(0, 1);
  Probe target(11, 1);
  Probe gap(2, 1);
  gap.set_input_port(1, &high_source, 0);
  target.set_input_port(0, &low_source, 0);
  // Ports 0 to 9 share one source and port 10 stays open. The source runs only once for its ten
  // connections, and the two-digit number must appear whole in the message.
  for (int32_t port = 1; port < 10; ++port) {
    target.set_input_port(port, &low_source, 0);
  }
  for (BaseFilter* f : std::vector<BaseFilter*>{&low_source, &high_source, &target, &gap}) {
    set_rates(*f, 48000, 48000);
  }
  EXPECT_EQ(runtime_message([&] { target.process(6); }), "Input port 10 is not connected");
  EXPECT_EQ(low_source.sizes, std::vector<int64_t>{6});
  EXPECT_TRUE(target.sizes.empty());
  // A failed cycle leaves the filter marked, so a later call tries again instead of treating it as
  // computed.
  EXPECT_TRUE(target.needs_processing);

  EXPECT_EQ(runtime_message([&] { gap.process(6); }), "Input port 0 is not connected");
  EXPECT_TRUE(high_source.sizes.empty());
}

TEST(PullCycle, ZeroOutputRateFailsEvenForAFilterAlreadyComputed) {
  Probe lonely(0, 1);
  EXPECT_EQ(runtime_message([&] { lonely.process(4); }), zero_rate_message);

  Probe source(0, 1);
  set_rates(source, 48000, 48000);
  source.process(4);
  ASSERT_FALSE(source.needs_processing);
  // Changing the rate does not mark the filter again, so the failure below shows that the rate
  // check comes before the skip for filters already computed.
  source.set_output_sampling_rate(0);
  EXPECT_FALSE(source.needs_processing);
  EXPECT_EQ(runtime_message([&] { source.process_if_needed(4); }), zero_rate_message);
}

TEST(PullCycle, DriverReportsARegisteredFilterWithoutOutputRate) {
  Probe sink(0, 1);
  Ortel::PipelineGlobalSinkFilter driver;
  driver.add_filter(&sink);
  // The driver's own rates are valid, so the zero rate reported can only be that of the registered
  // filter.
  set_rates(driver, 48000, 48000);
  EXPECT_EQ(runtime_message([&] { driver.process(4); }), zero_rate_message);
}

TEST(PullCycle, DriverWithoutInputRateRefusesToScale) {
  Probe sink(0, 1);
  set_rates(sink, 48000, 48000);
  Ortel::PipelineGlobalSinkFilter driver;
  driver.add_filter(&sink);
  // Only the output rate is set. Setting the input rate would fill both, and the missing input
  // rate is the divisor for the registered filter's block size.
  driver.set_output_sampling_rate(48000);
  EXPECT_EQ(
      runtime_message([&] { driver.process(4); }),
      "Input sampling rate is 0, must be non 0 to compute the needed size for filters processing");
  EXPECT_TRUE(sink.sizes.empty());
}

// The expected size is size * other_rate / reference_rate with the fraction dropped: 64 * 44100 /
// 48000 = 58.8 gives 58.
struct Scaling {
  int32_t reference_rate;  // the driver's input rate, or the consumer's input rate
  int32_t other_rate;      // the registered filter's output rate, or the consumer's output rate
  int64_t size;
  int64_t expected;
};

class RateScaling : public testing::TestWithParam<Scaling> {};

TEST_P(RateScaling, DriverScalesEachRegisteredFiltersBlock) {
  const Scaling& s = GetParam();
  Probe registered(0, 1);
  // The probe has no inputs, so its input rate can stay 0; the driver needs only its output rate
  // to work out the block size.
  registered.set_output_sampling_rate(s.other_rate);
  Ortel::PipelineGlobalSinkFilter driver;
  driver.add_filter(&registered);
  set_rates(driver, s.reference_rate, s.reference_rate);
  driver.process(s.size);
  EXPECT_EQ(registered.sizes, std::vector<int64_t>{s.expected});
}

TEST_P(RateScaling, FilterScalesWhatItAsksOfItsSources) {
  const Scaling& s = GetParam();
  Probe source(0, 1);
  Probe consumer(1, 1);
  consumer.copies_input = false;
  consumer.set_input_port(0, &source, 0);
  set_rates(source, s.other_rate, s.other_rate);
  // Here the reference is the consumer's output rate and the other rate is its input rate. Going
  // from 96000 in to 48000 out, 64 output samples need 128 from the source, while the consumer
  // still processes 64.
  consumer.set_output_sampling_rate(s.reference_rate);
  consumer.set_input_sampling_rate(s.other_rate);
  consumer.process(s.size);
  EXPECT_EQ(source.sizes, std::vector<int64_t>{s.expected});
  EXPECT_EQ(consumer.sizes, std::vector<int64_t>{s.size});
}

INSTANTIATE_TEST_SUITE_P(PullCycle, RateScaling,
                         testing::Values(Scaling{48000, 48000, 64, 64},
                                         Scaling{48000, 96000, 64, 128},
                                         Scaling{96000, 48000, 64, 32},
                                         Scaling{48000, 44100, 64, 58},
                                         Scaling{48000, 44100, 0, 0}));

// Buffers and carried history

// The history a port must show before each block: the last h samples produced since the
// reset, oldest first, zeros where nothing was produced yet. The probe produces 1, 2, 3, ...
std::vector<Signal> expected_histories(const std::vector<int64_t>& blocks, int32_t history) {
  std::vector<Signal> result;
  int64_t produced = 0;
  for (int64_t block : blocks) {
    Signal window;
    for (int64_t k = produced - history; k < produced; ++k) {
      window.push_back(k >= 0 ? static_cast<double>(k + 1) : 0.0);
    }
    result.push_back(window);
    produced += block;
  }
  return result;
}

struct HistoryCase {
  int32_t history;
  std::vector<int64_t> blocks;
};

class OutputHistory : public testing::TestWithParam<HistoryCase> {};

TEST_P(OutputHistory, HoldsTheLastSamplesOfEarlierBlocks) {
  const HistoryCase& c = GetParam();
  Probe probe(0, 1, c.history);
  set_rates(probe, 48000, 48000);
  for (int64_t block : c.blocks) {
    probe.process(block);
  }
  std::vector<Signal> expected = expected_histories(c.blocks, c.history);
  // A port that never had a buffer stays without one through empty blocks: the probe sees
  // no history until the first non-empty block.
  const auto leading_empty =
      std::find_if(c.blocks.begin(), c.blocks.end(), [](int64_t b) { return b != 0; }) -
      c.blocks.begin();
  // For blocks 0, 0, 3, 0, 1 with history 2 the first two windows go, leaving {0, 0}, {2, 3}, {2,
  // 3}. The later empty block does see history, since a buffer exists by then.
  expected.erase(expected.begin(), expected.begin() + leading_empty);
  EXPECT_EQ(probe.seen_output_history, expected);
}

// The lists mix growing and shrinking blocks with ones shorter than the history. In the latter a
// window must combine new samples with older history: with history 4 and blocks of one, the third
// call sees 0, 0, 1, 2.
INSTANTIATE_TEST_SUITE_P(Buffers, OutputHistory,
                         testing::Values(HistoryCase{1, {512, 256, 512}},
                                         HistoryCase{1, {256, 512, 1024, 3}},
                                         HistoryCase{3, {5, 1, 2, 0, 1, 1, 10, 2}},
                                         HistoryCase{4, {1, 1, 1, 1, 1, 6}},
                                         HistoryCase{2, {0, 0, 3, 0, 1}}));

TEST(Buffers, GrowExactlyAndAreReusedForShorterBlocks) {
  Probe probe(0, 2, 1);
  set_rates(probe, 48000, 48000);
  probe.process(512);
  // The storage starts with the history, here one element, so the block itself begins at
  // first_buffer + 1.
  const double* first_buffer = probe.output_storage[1].get();
  EXPECT_EQ(elements(probe.output_capacities), (std::vector<int64_t>{512, 512}));
  EXPECT_EQ(probe.output_arrays[1], first_buffer + 1);

  // The block is now shorter than the capacity, so the next history must come from the end of the
  // 256 samples written and not from the end of the 512 available, where values of the first block
  // remain.
  probe.process(256);
  EXPECT_EQ(probe.output_storage[1].get(), first_buffer);
  EXPECT_EQ(elements(probe.output_capacities), (std::vector<int64_t>{512, 512}));

  // One sample more than the capacity forces a new buffer, and the capacity becomes exactly 513
  // with no spare room.
  probe.process(513);
  EXPECT_NE(probe.output_storage[1].get(), first_buffer);
  EXPECT_EQ(elements(probe.output_capacities), (std::vector<int64_t>{513, 513}));
  // The storage is reference counted; a count of 1 means that nothing else keeps the buffer alive.
  EXPECT_EQ(probe.output_storage[0].use_count(), 1);

  // The third block saw sample 255 of the second block (value 512 + 256) on both ports.
  ASSERT_EQ(probe.seen_output_history.size(), 3u);
  EXPECT_EQ(probe.seen_output_history[2], Signal{768.0});
  EXPECT_EQ(probe.output_arrays[1][-1], 768.0);
}

// Sizing ahead between blocks keeps the history; blocks up to that size then reuse the
// buffer, and a longer one still grows it.
TEST(Buffers, ReservingBetweenBlocksKeepsHistoryAndSpareBlocksTheGrowth) {
  Probe probe(0, 1, 2);
  set_rates(probe, 48000, 48000);
  probe.process(32);
  // Moving to a larger buffer here must take the last two samples, 31 and 32, along, because the
  // next block reads them as its history.
  probe.reserve_block_size(128);
  const double* reserved = probe.output_storage[0].get();
  EXPECT_EQ(probe.output_capacities[0], 128);
  probe.process(128);
  probe.process(3);
  EXPECT_EQ(probe.output_storage[0].get(), reserved);
  probe.process(200);
  EXPECT_NE(probe.output_storage[0].get(), reserved);
  EXPECT_EQ(probe.output_capacities[0], 200);
  // The probe records history at the start of a call, so this extra block is needed to see what
  // survived the growth to 200: samples 362 and 363.
  probe.process(1);
  EXPECT_EQ(probe.seen_output_history, expected_histories({32, 128, 3, 200, 1}, 2));
}

TEST(Buffers, RateChangeDropsBuffersAndZeroesHistory) {
  Probe probe(0, 1, 1);
  set_rates(probe, 48000, 48000);
  probe.process(64);
  probe.process(64);
  // Changing the rate releases the buffer at once instead of waiting for the next block. The next
  // one gets a buffer of its own size, 32, and sees 0 instead of the earlier 128.
  probe.set_output_sampling_rate(44100);
  EXPECT_EQ(probe.output_arrays[0], nullptr);
  EXPECT_EQ(probe.output_capacities[0], 0);
  EXPECT_FALSE(probe.output_storage[0]);
  probe.process(32);
  EXPECT_EQ(probe.seen_output_history.back(), Signal{0.0});
  EXPECT_EQ(probe.output_capacities[0], 32);
}

TEST(Buffers, EmptyBlockStillRunsTheCycleWithoutAllocating) {
  Probe fresh(0, 1, 1);
  set_rates(fresh, 48000, 48000);
  // The cycle still counts as done: the computation is called with size 0 and the filter is no
  // longer marked, but no storage is created for zero samples.
  fresh.process(0);
  EXPECT_EQ(fresh.sizes, std::vector<int64_t>{0});
  EXPECT_FALSE(fresh.output_storage[0]);
  EXPECT_EQ(fresh.output_arrays[0], nullptr);
  EXPECT_FALSE(fresh.needs_processing);
}

TEST(Buffers, SizeWhoseByteCountOverflowsIsAFailedAllocation) {
  // With a 64-bit size_t the last limit is 2^61 - 1 elements, whose byte count still fits. The
  // single history element takes it to 2^61 * 8 = 2^64, which wraps to 0, so the history must be
  // included in the overflow check.
  for (const int64_t size :
       {std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::max() / 4,
        static_cast<int64_t>(std::numeric_limits<std::size_t>::max() / sizeof(double))}) {
    Probe probe(0, 1, 1);
    probe.set_output_sampling_rate(48000);  // input rate 0: nothing upstream is scaled
    EXPECT_THROW(probe.process(size), std::bad_alloc) << size;
    EXPECT_TRUE(probe.sizes.empty());
    EXPECT_TRUE(probe.needs_processing);
    // The failed attempt must leave the filter usable: it was not run, it stays marked, and an
    // ordinary size then works.
    probe.process(3);
    EXPECT_EQ(probe.sizes, std::vector<int64_t>{3});
  }
}

TEST(Buffers, InputsAliasTheirSourceWhenItKeepsEnoughHistory) {
  Probe source(0, 1, 1);
  // The last argument is the history wanted on the inputs. The source keeps one sample in front of
  // its own block, which covers it, so the input can point straight into the source's buffer.
  Probe consumer(1, 1, 0, 1);
  consumer.set_input_port(0, &source, 0);
  set_rates(source, 48000, 48000);
  set_rates(consumer, 48000, 48000);
  consumer.process(4);
  consumer.process(4);
  EXPECT_EQ(consumer.input_arrays[0], source.output_arrays[0]);
  EXPECT_FALSE(consumer.input_storage[0]);
  EXPECT_EQ(consumer.seen_input_history, (std::vector<Signal>{{0.0}, {4.0}}));
}

TEST(Buffers, InputsNeedingMoreHistoryThanTheSourceKeepGetACarriedCopy) {
  Probe source(0, 1);
  Probe consumer(1, 1, 0, 2);
  consumer.set_input_port(0, &source, 0);
  set_rates(source, 48000, 48000);
  set_rates(consumer, 48000, 48000);
  // Ten samples in all, with an empty block among them. The largest block sets the capacity of the
  // copy to 4, and the final block carries the values 9 and 10.
  const std::vector<int64_t> blocks{3, 1, 0, 4, 2};
  for (int64_t block : blocks) {
    consumer.process(block);
  }
  ASSERT_TRUE(consumer.input_storage[0]);
  EXPECT_NE(consumer.input_arrays[0], source.output_arrays[0]);
  EXPECT_EQ(consumer.input_capacities[0], 4);
  // Although the source keeps no history, the consumer must see the same windows as a port with
  // two samples of its own; the copy carries them from block to block.
  std::vector<Signal> expected = expected_histories(blocks, 2);
  EXPECT_EQ(consumer.seen_input_history, expected);
  // The copied samples themselves are the source's.
  EXPECT_EQ(consumer.output_arrays[0][0], 9.0);
  EXPECT_EQ(consumer.output_arrays[0][1], 10.0);
}

// Clearing the history zeroes what the next block sees before it, in owned input copies and in
// outputs alike, without touching the buffers; blocks after it carry histories again.
TEST(Buffers, ClearingTheHistoryZeroesItInPlace) {
  Probe source(0, 1);
  Probe consumer(1, 1, 2, 2);
  consumer.set_input_port(0, &source, 0);
  set_rates(source, 48000, 48000);
  set_rates(consumer, 48000, 48000);
  consumer.process(3);
  consumer.process(4);
  const double* in_buffer = consumer.input_storage[0].get();
  const double* out_buffer = consumer.output_storage[0].get();
  consumer.clear_history();
  consumer.process(2);
  consumer.process(4);
  EXPECT_EQ(consumer.input_storage[0].get(), in_buffer);
  EXPECT_EQ(consumer.output_storage[0].get(), out_buffer);
  // The blocks hold 1-3, 4-7, 8-9 and 10-13. Only the consumer is cleared, so the source goes on
  // counting and the last window is {8, 9}. Inputs are copied to the output, so both histories
  // match.
  const std::vector<Signal> histories{{0, 0}, {2, 3}, {0, 0}, {8, 9}};
  EXPECT_EQ(consumer.seen_input_history, histories);
  EXPECT_EQ(consumer.seen_output_history, histories);
}

// One source keeps enough history and one too little: the first input still reads in place
// while the second gets its carried copy, in whichever order the ports come.
TEST(Buffers, InputsOfOneFilterAliasOrCopyEachByItsOwnSource) {
  for (const bool short_source_first : {false, true}) {
    Probe keeps(0, 1, 2);
    Probe short_history(0, 1);
    Probe consumer(2, 1, 0, 2);
    // The short source takes one of the two ports and 1 - short_port is the other, so the loop
    // covers both orders.
    const int32_t short_port = short_source_first ? 0 : 1;
    consumer.set_input_port(short_port, &short_history, 0);
    consumer.set_input_port(1 - short_port, &keeps, 0);
    for (Probe* p : {&keeps, &short_history, &consumer}) {
      set_rates(*p, 48000, 48000);
    }
    for (const int64_t block : {3, 2, 4}) {
      consumer.process(block);
    }
    const auto aliased = static_cast<std::size_t>(1 - short_port);
    const auto copied = static_cast<std::size_t>(short_port);
    EXPECT_EQ(consumer.input_arrays[aliased], keeps.output_arrays[0]) << short_source_first;
    EXPECT_FALSE(consumer.input_storage[aliased]) << short_source_first;
    ASSERT_TRUE(consumer.input_storage[copied]) << short_source_first;
    EXPECT_NE(consumer.input_arrays[copied], short_history.output_arrays[0]);
    // Both carry the two samples before the last block: 4 and 5 of the 1, 2, 3, ... count.
    for (const std::size_t port : {aliased, copied}) {
      // Reading from two elements before the pointer covers the history and the block together,
      // which shows they are contiguous for the aliased port as well as for the copied one.
      EXPECT_EQ(Signal(consumer.input_arrays[port] - 2, consumer.input_arrays[port] + 4),
                (Signal{4.0, 5.0, 6.0, 7.0, 8.0, 9.0}))
          << short_source_first << " port " << port;
    }
  }
}

TEST(PortCounts, ChangingAPortCountKeepsLowerConnectionsAndDropsBuffers) {
  Probe source(0, 1, 1);
  Probe target(1, 1, 1);
  target.set_input_port(0, &source, 0);
  set_rates(source, 48000, 48000);
  set_rates(target, 48000, 48000);
  target.process(4);
  double* const kept = target.output_arrays[0];

  target.set_output_port_count(1);  // unchanged: nothing happens
  EXPECT_EQ(target.output_arrays[0], kept);
  // Setting the same input count keeps the alias into the source; a real change, as further down,
  // clears the pointers of all ports.
  target.set_input_port_count(1);
  EXPECT_EQ(target.input_arrays[0], source.output_arrays[0]);

  target.set_output_port_count(2);
  EXPECT_EQ(elements(target.output_arrays), (std::vector<double*>{nullptr, nullptr}));
  EXPECT_EQ(elements(target.output_capacities), (std::vector<int64_t>{0, 0}));
  EXPECT_EQ(target.get_output_port_count(), 2);

  target.set_input_port_count(2);
  EXPECT_EQ(elements(target.input_arrays), (std::vector<double*>{nullptr, nullptr}));
  EXPECT_EQ(runtime_message([&] { target.process(4); }), "Input port 1 is not connected");
  // The source on port 0 was computed before port 1 failed, so its count has moved on to 8
  // although the target produced nothing.
  EXPECT_EQ(source.sizes, (std::vector<int64_t>{4, 4}));

  // Port 0 needs no reconnecting. The next block of two therefore holds 9 and 10, and the new
  // second output carries the same values as the first.
  target.set_input_port(1, &source, 0);
  target.process(2);
  EXPECT_EQ(target.seen_output_history.back(), Signal{0.0});  // fresh outputs start from zero
  EXPECT_EQ(target.output_arrays[1][1], 10.0);
}

// Counts across the few ports a filter keeps in its object and beyond: every table follows the
// count, lower connections stay, and every port is wired and written afterwards.
struct PortCountChange {
  int32_t from;
  int32_t to;
};

class PortCountChanges : public testing::TestWithParam<PortCountChange> {};

TEST_P(PortCountChanges, EveryPortWorksAtTheNewCount) {
  const auto [from, to] = GetParam();
  // Eight outputs cover the largest count tested, so input i can be wired to output i and a
  // mixed-up connection shows as a wrong source port.
  Probe source(0, 8, 1);
  Probe target(from, from, 1);
  const auto connect = [&](int32_t first, int32_t last) {
    for (int32_t i = first; i < last; ++i) target.set_input_port(i, &source, i);
  };
  connect(0, from);
  set_rates(source, 48000, 48000);
  set_rates(target, 48000, 48000);
  // Processing once fills the tables with live buffers, so the checks below show that the change
  // of count really dropped them.
  target.process(4);

  target.set_input_port_count(to);
  target.set_output_port_count(to);
  EXPECT_EQ(target.get_input_port_count(), to);
  EXPECT_EQ(target.get_output_port_count(), to);
  const auto size = static_cast<std::size_t>(to);
  EXPECT_EQ(elements(target.input_arrays), std::vector<double*>(size, nullptr));
  EXPECT_EQ(elements(target.input_capacities), std::vector<int64_t>(size, 0));
  EXPECT_EQ(elements(target.output_arrays), std::vector<double*>(size, nullptr));
  EXPECT_EQ(elements(target.output_capacities), std::vector<int64_t>(size, 0));
  for (int32_t i = 0; i < to; ++i) {
    int32_t port = 0;
    // An unconnected port gives a null source and writes -1 to the port number, overwriting the 0
    // it was initialised with.
    const BaseFilter* s = target.get_input_source(i, &port);
    EXPECT_EQ(s, i < from ? &source : nullptr) << i;
    EXPECT_EQ(port, i < from ? i : -1) << i;
  }

  // Only ports added by the change are wired. When the count shrinks, as from 7 to 3, the range is
  // empty and the surviving connections have to do the work.
  connect(std::min(from, to), to);
  target.process(3);
  for (std::size_t i = 0; i < size; ++i) {
    // The target asks for no input history, so its inputs alias the source's arrays and comparing
    // pointers proves the wiring of each port.
    EXPECT_EQ(target.input_arrays[i], source.output_arrays[i]) << i;
    // Input 0 copied: the source's count goes on from 4.
    EXPECT_EQ(Signal(target.output_arrays[i], target.output_arrays[i] + 3), (Signal{5.0, 6.0, 7.0}))
        << i;
    EXPECT_EQ(target.output_arrays[i][-1], 0.0) << i;  // a fresh buffer starts from zero
  }
}

INSTANTIATE_TEST_SUITE_P(PortCounts, PortCountChanges,
                         testing::Values(PortCountChange{1, 7}, PortCountChange{2, 4},
                                         PortCountChange{4, 5}, PortCountChange{7, 3},
                                         PortCountChange{6, 8}));
}  // namespace
