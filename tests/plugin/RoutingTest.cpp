// The plug-in's output and gain-reduction measurement against the reference model, sample for
// sample, in every routing.
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>

#include "tests/framework/MemoryStreams.h"
#include "tests/plugin/PluginHarness.h"

namespace {

using Ref = ReferenceCompressor;

// Both channels set well apart, so a crossed wire between them shows.
const std::array<std::pair<int, double>, 13> kContinuousSettings = {{
    {Ref::AttackCh1, 3.0},
    {Ref::ReleaseCh1, 40.0},
    {Ref::ThresholdCh1, -18.0},
    {Ref::RatioCh1, 4.0},
    {Ref::SoftnessCh1, -1.0},
    {Ref::MakeupCh1, 5.0},
    {Ref::AttackCh2, 7.0},
    {Ref::ReleaseCh2, 25.0},
    {Ref::ThresholdCh2, -24.0},
    {Ref::RatioCh2, 9.0},
    {Ref::SoftnessCh2, -3.0},
    {Ref::MakeupCh2, 2.0},
    {Ref::DryWet, 0.8},
}};

struct Switches {
  bool ms, link, e1, e2;
  double Value(int idx) const {
    const bool v[4] = {ms, link, e1, e2};
    return v[idx] ? 1.0 : 0.0;
  }
};

Switches FromBits(int bits) {
  return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0};
}

std::string Name(const Switches& s) {
  return std::string("ms") + (s.ms ? "On" : "Off") + "_link" + (s.link ? "On" : "Off") + "_ch1" +
         (s.e1 ? "On" : "Off") + "_ch2" + (s.e2 ? "On" : "Off");
}

class Rig {
public:
  Rig() {
    plug.Initialize();
    for (const auto& [idx, v] : kContinuousSettings) Set(idx, v);
  }

  void Set(int idx, double v) {
    SetParam(plug, idx, v);
    model.value[static_cast<size_t>(idx)] = plug.GetParamValue(idx);
  }

  void SetSwitches(const Switches& s, std::initializer_list<int> order) {
    for (int idx : order) Set(idx, s.Value(idx));
  }

  // Restores a state holding the current continuous values and these switches.
  void LoadSwitches(const Switches& s) {
    std::vector<double> values(17);
    for (int i = 0; i < 17; ++i)
      values[static_cast<size_t>(i)] = i < 4 ? s.Value(i) : plug.GetParamValue(i);
    std::vector<uint8_t> bytes = DoublesLE(values);
    bytes.insert(bytes.end(), {0, 0, 0, 0});
    MemorySource source(bytes);
    ASSERT_TRUE(plug.LoadState(source));
    for (int i = 0; i < 4; ++i) model.value[static_cast<size_t>(i)] = s.Value(i);
  }

  void Compare(int n, bool inPlace = false) {
    ASSERT_LE(position + n, static_cast<int64_t>(signal.left.size()));
    StereoOut expected = RunModel(model, signal, position, n);
    StereoOut actual;
    if (inPlace) {
      actual.left.assign(signal.left.begin() + position, signal.left.begin() + position + n);
      actual.right.assign(signal.right.begin() + position, signal.right.begin() + position + n);
      double* io[2] = {actual.left.data(), actual.right.data()};
      plug.ProcessBlock(io, io, n);
    } else {
      actual = RunBlock(plug, signal, position, n);
    }
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(actual.left[static_cast<size_t>(i)], expected.left[static_cast<size_t>(i)])
          << "left sample " << position + i;
      ASSERT_EQ(actual.right[static_cast<size_t>(i)], expected.right[static_cast<size_t>(i)])
          << "right sample " << position + i;
    }
    // The measurement follows the same routing: the deepest reduction each channel received.
    EXPECT_EQ(plug.GetGainReductionDb(0), model.ReductionDb(0)) << "block at " << position;
    EXPECT_EQ(plug.GetGainReductionDb(1), model.ReductionDb(1)) << "block at " << position;
    position += n;
  }

  InspectableCompressor plug;
  ReferenceCompressor model{44100.0};
  StereoSignal signal = MakeSignal(16384);
  int64_t position = 0;
};

enum class Route { Ascending, ThroughTheOpposite, StateRestore };

void PrintTo(const Route& r, std::ostream* os) {
  *os << (r == Route::Ascending            ? "ascending"
          : r == Route::ThroughTheOpposite ? "throughOpposite"
                                           : "stateRestore");
}

class AllRoutings : public ::testing::TestWithParam<std::tuple<int, Route>> {};

TEST_P(AllRoutings, OutputEqualsTheReferenceModelExactly) {
  const Switches target = FromBits(std::get<0>(GetParam()));
  Rig rig;
  ASSERT_NO_FATAL_FAILURE(rig.Compare(256));  // the default routing first, to leave history behind
  switch (std::get<1>(GetParam())) {
    case Route::Ascending:
      rig.SetSwitches(target, {0, 1, 2, 3});
      break;
    case Route::ThroughTheOpposite: {
      const Switches opposite{!target.ms, !target.link, !target.e1, !target.e2};
      rig.SetSwitches(opposite, {3, 2, 1, 0});
      ASSERT_NO_FATAL_FAILURE(rig.Compare(200));
      rig.SetSwitches(target, {2, 0, 3, 1});
      break;
    }
    case Route::StateRestore:
      ASSERT_NO_FATAL_FAILURE(rig.LoadSwitches(target));
      break;
  }
  for (int n : {300, 512, 77, 1024}) ASSERT_NO_FATAL_FAILURE(rig.Compare(n));
}

INSTANTIATE_TEST_SUITE_P(Switches, AllRoutings,
                         ::testing::Combine(::testing::Range(0, 16),
                                            ::testing::Values(Route::Ascending,
                                                              Route::ThroughTheOpposite,
                                                              Route::StateRestore)),
                         [](const auto& info) {
                           std::ostringstream route;
                           PrintTo(std::get<1>(info.param), &route);
                           return Name(FromBits(std::get<0>(info.param))) + "_" + route.str();
                         });

// One instance walks through every routing and back; idle filters keep their history meanwhile.
TEST(RoutingWalk, EveryTransitionKeepsTheModelsHistories) {
  Rig rig;
  std::vector<int> walk;
  for (int i = 0; i < 16; ++i) walk.push_back(i ^ (i >> 1));  // one switch per step
  for (int i : {5, 10, 3, 12, 0, 15, 6, 9, 1, 14, 0}) walk.push_back(i);
  int current = 0b1100;  // the defaults: left/right, not linked, both channels on
  for (int bits : walk) {
    const Switches s = FromBits(bits);
    for (int idx = 0; idx < 4; ++idx)
      if (((bits ^ current) >> idx) & 1) rig.Set(idx, s.Value(idx));
    current = bits;
    ASSERT_NO_FATAL_FAILURE(rig.Compare(160)) << Name(s);
  }
}

TEST(RoutingWalk, SameArraysForInputAndOutputInEveryRouting) {
  Rig rig;
  for (int bits = 0; bits < 16; ++bits) {
    const Switches s = FromBits(bits);
    rig.SetSwitches(s, {0, 1, 2, 3});
    ASSERT_NO_FATAL_FAILURE(rig.Compare(333, true)) << Name(s);
  }
}

TEST(Identity, BothChannelsOffLeftRightPassesTheInputExactly) {
  Rig rig;
  rig.Set(Ref::DryWet, 1.0);
  rig.SetSwitches({false, false, false, false}, {2, 3});
  const StereoOut out = RunBlock(rig.plug, rig.signal, 0, 2048);
  EXPECT_EQ(out.left, std::vector<double>(rig.signal.left.begin(), rig.signal.left.begin() + 2048));
  EXPECT_EQ(out.right,
            std::vector<double>(rig.signal.right.begin(), rig.signal.right.begin() + 2048));
}

TEST(Identity, BothChannelsOffMiddleSideIsTheInputUpToRounding) {
  for (bool link : {false, true}) {
    Rig rig;
    rig.Set(Ref::DryWet, 1.0);
    rig.SetSwitches({true, link, false, false}, {0, 1, 2, 3});
    const StereoOut out = RunBlock(rig.plug, rig.signal, 0, 2048);
    for (size_t i = 0; i < 2048; ++i) {
      const double scale = std::abs(rig.signal.left[i]) + std::abs(rig.signal.right[i]);
      ASSERT_NEAR(out.left[i], rig.signal.left[i], 4e-16 * scale) << i;
      ASSERT_NEAR(out.right[i], rig.signal.right[i], 4e-16 * scale) << i;
    }
  }
}

TEST(Identity, DryWetZeroGivesTheInputExactlyInEveryRouting) {
  for (int bits = 0; bits < 16; ++bits) {
    Rig rig;
    rig.Set(Ref::DryWet, 0.0);
    rig.SetSwitches(FromBits(bits), {0, 1, 2, 3});
    const StereoOut out = RunBlock(rig.plug, rig.signal, 0, 1024);
    EXPECT_EQ(out.left,
              std::vector<double>(rig.signal.left.begin(), rig.signal.left.begin() + 1024))
        << Name(FromBits(bits));
    EXPECT_EQ(out.right,
              std::vector<double>(rig.signal.right.begin(), rig.signal.right.begin() + 1024))
        << Name(FromBits(bits));
  }
}

}  // namespace
