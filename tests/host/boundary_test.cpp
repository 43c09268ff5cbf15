// What an entry point answers when its body throws.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <vector>

#include "host/lv2/Lv2Boundary.h"
#include "host/vst3/Vst3Boundary.h"

using namespace vst3;
using vst3host::Guarded;
using vst3host::GuardedProcess;
using vst3host::GuardedResult;

TEST(Boundary, AThrowingBodyGivesTheEntryPointsFailureAnswer) {
  EXPECT_EQ(GuardedResult([]() -> tresult { throw std::bad_alloc(); }), kOutOfMemory);
  EXPECT_EQ(GuardedResult([]() -> tresult { throw std::runtime_error("x"); }), kInternalError);
  EXPECT_EQ(GuardedResult([]() -> tresult { throw 3; }), kInternalError);
  EXPECT_EQ(GuardedResult([] { return kResultFalse; }), kResultFalse);
  EXPECT_EQ(Guarded(-1.0, []() -> double { throw 1; }), -1.0);
  EXPECT_EQ(Guarded(-1.0, [] { return 0.5; }), 0.5);
  bool ran = false;
  Guarded([&] {
    ran = true;
    throw 1;
  });
  EXPECT_TRUE(ran);
}

// Silence in the sample size the block names, over every channel of the first output bus, and
// nothing written where the size is unknown or there are no samples.
TEST(Boundary, AThrowingProcessCallLeavesSilence) {
  std::vector<float> f0(32, 7.0f), f1(32, 7.0f);
  std::vector<double> d0(32, 7.0), d1(32, 7.0);
  float* fp[2] = {f0.data(), f1.data()};
  double* dp[2] = {d0.data(), nullptr};
  AudioBusBuffers floatBus{2, 0, {fp}}, doubleBus{2, 0, {nullptr}};
  doubleBus.channelBuffers64 = dp;
  const auto throwing = []() -> tresult { throw std::runtime_error("x"); };

  ProcessData d{};
  d.symbolicSampleSize = kSample32;
  d.numSamples = 32;
  d.numOutputs = 1;
  d.outputs = &floatBus;
  EXPECT_EQ(GuardedProcess(d, throwing), kInternalError);
  EXPECT_EQ(f0, std::vector<float>(32, 0.0f));
  EXPECT_EQ(f1, std::vector<float>(32, 0.0f));

  d.symbolicSampleSize = kSample64;
  d.outputs = &doubleBus;
  EXPECT_EQ(GuardedProcess(d, throwing), kInternalError);
  EXPECT_EQ(d0, std::vector<double>(32, 0.0));

  std::vector<float> untouched(32, 7.0f);
  float* up[1] = {untouched.data()};
  AudioBusBuffers unknownBus{1, 0, {up}};
  d.outputs = &unknownBus;
  d.symbolicSampleSize = 7;
  EXPECT_EQ(GuardedProcess(d, throwing), kInternalError);
  d.symbolicSampleSize = kSample32;
  d.numSamples = 0;
  EXPECT_EQ(GuardedProcess(d, throwing), kInternalError);
  EXPECT_EQ(untouched, std::vector<float>(32, 7.0f));
  EXPECT_EQ(GuardedProcess(d, [] { return kResultOk; }), kResultOk);
}

// The LV2 run call's answer: silence over the whole run in every connected output.
TEST(Boundary, AThrowingLv2RunLeavesSilenceInTheConnectedOutputs) {
  std::vector<float> left(32, 7.0f);
  float* const outputs[2] = {left.data(), nullptr};
  lv2host::GuardedRun(outputs, 32, [] { throw std::runtime_error("x"); });
  EXPECT_EQ(left, std::vector<float>(32, 0.0f));
  std::vector<float> kept(32, 7.0f);
  float* const written[2] = {kept.data(), kept.data()};
  bool ran = false;
  lv2host::GuardedRun(written, 32, [&] { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_EQ(kept, std::vector<float>(32, 7.0f));
}
