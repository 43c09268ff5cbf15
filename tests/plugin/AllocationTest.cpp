// No processing call allocates once processing is set up: the first block after a set-up, a
// block longer than the announced maximum, and blocks that carry parameter changes. This
// program replaces the global allocation functions, so it is a test program of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "framework/IPlugAdapterCore.h"
#include "plugin/OrtelStereoCompressor.h"
#include "tests/CountingAllocator.h"

namespace {

struct Host {
  OrtelStereoCompressor plug;
  int bits = 32;
  std::vector<float> in32[2], out32[2];
  std::vector<double> in64[2], out64[2];
  const float* in32p[2]{};
  float* out32p[2]{};
  const double* in64p[2]{};
  double* out64p[2]{};

  void Size(int frames) {
    for (int c = 0; c < 2; ++c) {
      in32[c].assign(static_cast<size_t>(frames), 0.0f);
      out32[c].assign(static_cast<size_t>(frames), 0.0f);
      in64[c].assign(static_cast<size_t>(frames), 0.0);
      out64[c].assign(static_cast<size_t>(frames), 0.0);
      for (int i = 0; i < frames; ++i) {
        const double v = (0.3 + 0.6 * (c + 1) * (i % 97) / 97.0) * std::sin(0.05 * i);
        in32[c][static_cast<size_t>(i)] = static_cast<float>(v);
        in64[c][static_cast<size_t>(i)] = v;
      }
      in32p[c] = in32[c].data();
      out32p[c] = out32[c].data();
      in64p[c] = in64[c].data();
      out64p[c] = out64[c].data();
    }
  }

  // Allocations made by one processing call of `frames` samples carrying `changes`.
  long Process(int frames, const std::vector<ParamChange>& changes = {}) {
    HostBlock block;
    block.numSamples = frames;
    if (bits == 64)
      block.SetBuses(in64p, 2, out64p, 2);
    else
      block.SetBuses(in32p, 2, out32p, 2);
    block.changes = changes.data();
    block.numChanges = static_cast<int32_t>(changes.size());
    gAllocations.store(0);
    gCounting.store(true);
    const bool ok = plug.ProcessHostBlock(block);
    gCounting.store(false);
    EXPECT_TRUE(ok);
    return gAllocations.load();
  }
};

struct Case {
  const char* name;
  int bits;
  double rate;
  int maxBlock;  // announced at set-up
  int frames;    // of each processing call
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class NoAllocation : public testing::TestWithParam<Case> {
protected:
  void SetUp() override {
    if (kUnderSanitizer) GTEST_SKIP() << "allocation counts are the debug build's to check";
    const Case& c = GetParam();
    host.bits = c.bits;
    host.plug.Initialize();
    host.Size(c.frames);
    ASSERT_TRUE(host.plug.SetupProcessing(c.bits, c.rate, c.maxBlock));
  }
  Host host;
};

// Every parameter to a value other than its default, then back, plus bypass and preset.
std::vector<ParamChange> EveryParameter(double normalized) {
  std::vector<ParamChange> changes;
  for (uint32_t id = 0; id < static_cast<uint32_t>(ParamCount); ++id)
    changes.push_back(ParamChange{id, normalized});
  return changes;
}

TEST_P(NoAllocation, FirstBlockAfterSetUpAndEveryLaterOne) {
  const int n = GetParam().frames;
  EXPECT_EQ(host.Process(n), 0) << "first block";
  EXPECT_EQ(host.Process(n), 0) << "second block";
  // A set-up at the same rate with a larger maximum keeps the histories but grows the buffers.
  ASSERT_TRUE(host.plug.SetupProcessing(GetParam().bits, GetParam().rate, 4 * n));
  host.Size(4 * n);
  EXPECT_EQ(host.Process(4 * n), 0) << "after a larger maximum";
  // And a set-up at another rate starts over.
  ASSERT_TRUE(host.plug.SetupProcessing(GetParam().bits, 2 * GetParam().rate, n));
  host.Size(n);
  EXPECT_EQ(host.Process(n), 0) << "after a new rate";
}

TEST_P(NoAllocation, BlocksCarryingEveryKindOfChange) {
  const int n = GetParam().frames;
  EXPECT_EQ(host.Process(n, EveryParameter(0.8)), 0) << "every parameter";
  EXPECT_EQ(host.Process(n, EveryParameter(0.1)), 0) << "every parameter back";
  EXPECT_EQ(host.Process(n, {{ParamRatioCh1, 0.7}, {ParamSoftnessCh2, 0.3}}), 0) << "curves";
  EXPECT_EQ(host.Process(n, {{IPlugAdapterCore::kPresetId, 0.0}}), 0) << "preset";
  EXPECT_EQ(host.Process(n, {{IPlugAdapterCore::kBypassId, 1.0}}), 0) << "bypass on";
  EXPECT_EQ(host.Process(n, {{IPlugAdapterCore::kBypassId, 0.0}}), 0) << "bypass off";
  for (uint32_t id : {ParamMiddleSide, ParamLinkChannels, ParamEnableCh1, ParamEnableCh2})
    EXPECT_EQ(host.Process(n, {{id, 1.0}}), 0) << "switch " << id;
}

INSTANTIATE_TEST_SUITE_P(
    Plugin, NoAllocation,
    testing::Values(Case{"Float48k", 32, 48000.0, 512, 512}, Case{"Double96k", 64, 96000.0, 64, 64},
                    Case{"Float44kShortBlocks", 32, 44100.0, 1024, 17},
                    // Longer than announced: cut into pieces of the announced size.
                    Case{"FloatBeyondTheMaximum", 32, 48000.0, 256, 1000},
                    Case{"DoubleBeyondTheMaximum", 64, 48000.0, 128, 700},
                    // No usable maximum: pieces of the default size.
                    Case{"NoMaximumAnnounced", 32, 48000.0, 0, 2000},
                    Case{"BeyondTheLongestPiece", 64, 48000.0, 40000, 40000}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(NoAllocationCounter, SeesAnAllocation) {
  if (kUnderSanitizer) GTEST_SKIP() << "allocation counts are the debug build's to check";
  gAllocations.store(0);
  gCounting.store(true);
  auto* p = new std::vector<int>(100);
  gCounting.store(false);
  delete p;
  EXPECT_EQ(gAllocations.load(), 2);
}

}  // namespace
