/*
 * Checks for eight filter types that zero-length blocks leave the output stream unchanged.
 * FilterSetup tells the typed fixture how to build and wire each filter, and run() streams the
 * same six samples per input through a new instance. The test compares one undivided run with a
 * run whose blocks are interrupted by empty ones, so it also depends on ordinary block splitting
 * being exact.
 */
#include "DspTestSupport.h"

#include "dsp/ApplyGainFilter.h"
#include "dsp/AttackReleaseFilter.h"
#include "dsp/DryWetFilter.h"
#include "dsp/GainCompressorFilter.h"
#include "dsp/MiddleSideFilter.h"
#include "dsp/PowerFilter.h"
#include "dsp/SumFilter.h"
#include "dsp/VolumeFilter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {
using OrtelTest::Harness;
using OrtelTest::Signal;

// Each filter with its port counts and settings that make every output depend on its inputs
// (and, for the recursive ones, on the carried history).
template <typename F>
struct FilterSetup;

// The primary template is only declared, so a type added to AllFilters without a specialization
// fails to compile.
template <>
struct FilterSetup<Ortel::MiddleSideFilter> {
  static constexpr int inputs = 2, outputs = 2;
  static Ortel::MiddleSideFilter* make() { return new Ortel::MiddleSideFilter(); }
};
template <>
struct FilterSetup<Ortel::SumFilter> {
  static constexpr int inputs = 2, outputs = 1;
  static Ortel::SumFilter* make() { return new Ortel::SumFilter(); }
};
template <>
struct FilterSetup<Ortel::VolumeFilter> {
  static constexpr int inputs = 2, outputs = 2;
  static Ortel::VolumeFilter* make() {
    auto* f = new Ortel::VolumeFilter(2);
    f->set_volume(-3);
    return f;
  }
};
template <>
struct FilterSetup<Ortel::DryWetFilter> {
  static constexpr int inputs = 2, outputs = 1;
  static Ortel::DryWetFilter* make() {
    auto* f = new Ortel::DryWetFilter(1);
    // A weight of 1 would hide the unprocessed input. With 0.25 both count: the first samples 0.5
    // and 1.5 give 0.125 + 1.125 = 1.25.
    f->set_dry_wet(0.25);
    return f;
  }
};
template <>
struct FilterSetup<Ortel::PowerFilter> {
  static constexpr int inputs = 1, outputs = 1;
  static Ortel::PowerFilter* make() {
    auto* f = new Ortel::PowerFilter(1);
    // Half of each result comes from the previous one, so lost history shows: inputs 0.5 and -2
    // give 0.125, then 2 + 0.0625 = 2.0625.
    f->set_memory_factor(0.5);
    return f;
  }
};
template <>
struct FilterSetup<Ortel::AttackReleaseFilter> {
  static constexpr int inputs = 1, outputs = 1;
  static Ortel::AttackReleaseFilter* make() {
    auto* f = new Ortel::AttackReleaseFilter(1);
    // The factors differ so that rising and falling steps can be told apart: from 0, input 0.5
    // gives 0.25, then -2 gives -0.5 + 0.1875 = -0.3125.
    f->set_attack_factor(0.5);
    f->set_release_factor(0.75);
    return f;
  }
};
template <>
struct FilterSetup<Ortel::GainCompressorFilter> {
  static constexpr int inputs = 1, outputs = 1;
  static Ortel::GainCompressorFilter* make() {
    auto* f = new Ortel::GainCompressorFilter(1);
    // A ratio of 1 would make the gain 1 for any input and hide the dependence on it.
    f->set_ratio_factor(3);
    return f;
  }
};
template <>
struct FilterSetup<Ortel::ApplyGainFilter> {
  static constexpr int inputs = 2, outputs = 1;
  static Ortel::ApplyGainFilter* make() { return new Ortel::ApplyGainFilter(1); }
};

template <typename F>
class EmptyBlocks : public testing::Test {
protected:
  std::vector<Signal> run(const std::vector<int64_t>& blocks) {
    // A new filter gives each run the same starting history. It is declared before the harness,
    // which holds a reference to it, and so is destroyed after it.
    std::unique_ptr<F> filter(FilterSetup<F>::make());
    Harness harness(*filter, FilterSetup<F>::inputs, FilterSetup<F>::outputs);
    std::vector<Signal> inputs;
    for (int i = 0; i < FilterSetup<F>::inputs; ++i) {
      inputs.push_back({0.5 + i, -2.0 + i, 3.0, 0.25 * i, 7.0, -1.0});
    }
    return harness.run(inputs, blocks);
  }
};

using AllFilters =
    testing::Types<Ortel::MiddleSideFilter, Ortel::SumFilter, Ortel::VolumeFilter,
                   Ortel::DryWetFilter, Ortel::PowerFilter, Ortel::AttackReleaseFilter,
                   Ortel::GainCompressorFilter, Ortel::ApplyGainFilter>;
TYPED_TEST_SUITE(EmptyBlocks, AllFilters);

// An empty block, also as the very first one (before any buffer exists), computes nothing
// and leaves the carried history as it was: the stream comes out as if it had not happened.
TYPED_TEST(EmptyBlocks, ChangeNothingInTheStream) {
  // The this-> is required because run() belongs to a base class that depends on the template
  // parameter.
  const std::vector<Signal> reference = this->run({6});
  // The lengths still add up to six samples, with empty blocks at the start and between the second
  // and third samples.
  EXPECT_EQ(this->run({0, 2, 0, 0, 1, 3}), reference);
}
}  // namespace
