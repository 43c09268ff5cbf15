// Processing allocates nothing once the instance is active: not for blocks, parameter events,
// the editor's edits going out, a reset, or a flush. A program of its own, since it replaces the
// global allocation functions (which the loaded module's allocations go through too).
#include "tests/CountingAllocator.h"

#include <gtest/gtest.h>

#include "ClapRig.h"
#include "plugin/ParameterTable.h"

namespace {

TEST(ClapAllocation, NoneInProcessOrFlushAfterActivation) {
  if (kUnderSanitizer) GTEST_SKIP() << "the sanitizer runtime allocates for itself";
  claprig::Host host;
  claprig::Instance inst(host);
  ASSERT_TRUE(inst.Activate(48000.0, 512));
  ASSERT_TRUE(inst.Start());
  claprig::Audio<float> in = rig::TestSignal<float>(4096), out(4096);
  claprig::Audio<double> in64 = rig::TestSignal<double>(4096), out64(4096);
  // Everything the blocks below use is made before counting starts.
  claprig::InputEvents events;
  events.Value(ParamThresholdCh1, -25.0, 3);
  events.Value(ParamLinkChannels, 1.0, 10);
  events.Value(ParamMiddleSide, 1.0, 20);
  events.Value(claprig::kBypass, 0.0, 30);
  claprig::InputEvents other;
  other.Value(ParamLinkChannels, 0.0);
  other.Value(ParamDryWet, 0.3);
  ASSERT_EQ(claprig::Process(inst, &in, &out, 0, 512), clap::kProcessContinue);

  gCounting = true;
  for (int b = 0; b < 8; ++b) {
    claprig::Process(inst, &in, &out, b * 512, 512, b % 2 ? &events : &other);
    claprig::Process(inst, &in64, &out64, b * 512, 512, b % 2 ? &other : &events);
  }
  claprig::Process(inst, &in, &out, 0, 4096, &events);  // longer than announced
  inst.plugin->reset(inst.plugin);
  claprig::Process(inst, &in, &out, 0, 512, &other);
  inst.Stop();
  inst.Flush(&other);  // active, not processing: on the audio thread
  gCounting = false;
  EXPECT_EQ(gAllocations.load(), 0);
}

}  // namespace
