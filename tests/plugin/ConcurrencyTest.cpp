// The audio thread processes while another thread restores states and presets, saves, and turns
// knobs; a third queries values as a host's controller does. Meant for the thread sanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "tests/framework/MemoryStreams.h"
#include "tests/plugin/PluginHarness.h"

namespace {

// Three threads share one plug-in without any locking of their own. Audio and controller do a
// fixed amount of work, and the reader spins until both are done. Which values are in force at a
// given block depends on timing, so the test checks return values, state sizes and finite output
// rather than exact samples.
TEST(Concurrency, ProcessingWhileStatesAndParametersChange) {
  OrtelStereoCompressor plug;
  ASSERT_TRUE(plug.Initialize());
  ASSERT_TRUE(plug.SetupProcessing(32, 48000.0, 256));

  std::vector<std::vector<uint8_t>> states;
  // Four states that differ in switches and levels, so that successive restores really change
  // something. Each is 17 doubles plus a four-byte bypass flag, 17 * 8 + 4 = 140 bytes, and the
  // last one turns bypass on.
  for (int s = 0; s < 4; ++s) {
    std::vector<double> v = {double(s & 1),
                             double(s >> 1),
                             1,
                             double(s != 2),
                             5.0 + s,
                             30.0,
                             -30.0 + s,
                             4.0 + s,
                             -1.0,
                             3.0,
                             8.0,
                             20.0,
                             -20.0,
                             6.0,
                             -2.5,
                             1.0,
                             0.9};
    std::vector<uint8_t> bytes = DoublesLE(v);
    bytes.insert(bytes.end(), {static_cast<uint8_t>(s == 3), 0, 0, 0});
    states.push_back(bytes);
  }

  const StereoSignal signal = MakeSignal(512 * 8);
  // Bounded work on both sides: every restore rebuilds four gain tables under the lock.
  constexpr int kBlocks = 300;
  constexpr int kRestores = 30;
  // Counts the threads still working. A failed call adds to the failure count instead of leaving
  // the thread early, so both reach their decrement and the reader's loop ends.
  std::atomic<int> running{2};
  std::atomic<int> failures{0};

  std::thread audio([&] {
    std::vector<float> inL(512), inR(512), outL(512), outR(512);
    const float* in[2] = {inL.data(), inR.data()};
    float* out[2] = {outL.data(), outR.data()};
    for (int b = 0; b < kBlocks; ++b) {
      // The signal is eight stretches of 512 samples, replayed in turn: block 9 reads from sample
      // 512.
      const size_t offset = static_cast<size_t>(b % 8) * 512;
      for (size_t i = 0; i < 512; ++i) {
        inL[i] = static_cast<float>(signal.left[offset + i]);
        inR[i] = static_cast<float>(signal.right[offset + i]);
      }
      const ParamChange changes[] = {{ParamThresholdCh2, (b % 10) / 10.0},
                                     {ParamLinkChannels, (b % 3) / 2.0},
                                     {IPlugAdapterCore::kBypassId, b % 17 == 0 ? 1.0 : 0.0}};
      HostBlock block;
      // Lengths are 500 or 250 to 256, which stays within the 512-sample buffers.
      block.numSamples = b % 5 == 0 ? 500 : 256 - b % 7;  // sometimes longer than the set-up
      block.numInputs = 2;
      block.in32 = in;
      block.numOutputs = 2;
      block.out32 = out;
      block.changes = changes;
      block.numChanges = 3;
      if (!plug.ProcessHostBlock(block)) ++failures;
      for (int i = 0; i < block.numSamples; ++i)
        if (!std::isfinite(outL[static_cast<size_t>(i)]) ||
            !std::isfinite(outR[static_cast<size_t>(i)]))
          ++failures;
    }
    --running;
  });

  std::thread controller([&] {
    // The four states are restored in rotation, and each is followed by a save that must have the
    // full 140 bytes whatever the audio thread is changing.
    for (int k = 0; k < kRestores; ++k) {
      MemorySource source(states[static_cast<size_t>(k) % states.size()]);
      if (!plug.LoadState(source)) ++failures;
      MemorySink sink;
      if (!plug.SaveState(sink) || sink.bytes.size() != 140u) ++failures;
      plug.SetParameterFromGUI(ParamRatioCh1, (k % 9) / 8.0);
      plug.SetParameterFromGUI(ParamMiddleSide, (k % 2) * 1.0);
      plug.SetNormalized(ParamAttackCh1, (k % 4) / 4.0);
      if (k % 5 == 0) plug.RestorePreset(0);
      // Runs at k = 0, 10 and 20 with 44100, 48000 and 44100 Hz. Since the test starts at 48000
      // Hz, each of these calls changes the rate and forces a full restart during processing.
      if (k % 10 == 0 && !plug.SetupProcessing(32, k % 20 == 0 ? 44100.0 : 48000.0, 256))
        ++failures;
    }
    --running;
  });

  std::thread reader([&] {
    std::string text;
    double sum = 0;
    while (running > 0) {
      for (uint32_t id = 0; id < 17; ++id) {
        sum += plug.GetNormalized(id);
        plug.NormalizedToText(id, 0.5, text);
      }
      sum += plug.GetNormalized(IPlugAdapterCore::kBypassId);
    }
    EXPECT_TRUE(std::isfinite(sum));
  });

  // All threads hold references to locals of this test, so they must be joined before it returns,
  // and before the failure count is final.
  audio.join();
  controller.join();
  reader.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
