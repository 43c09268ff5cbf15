/*
 * Drives the host-facing adapter core through a small probe plug-in and checks what reaches the
 * plug-in, the editor surface and the host's buffers. ProbePlug records its parameter
 * notifications, resets and processed block sizes, and the tests compare these logs with what the
 * host sent. Parameter changes and audio both enter through ProcessHostBlock, while value queries,
 * text conversion and state go through calls of their own. Most tests use the Adapter fixture,
 * which initialises the plug-in, sets up processing and clears the logs first. The lifecycle and
 * setup tests build their own instance, because those first calls are what they examine.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <vector>

#include "dsp/DenormalGuard.h"
#include "host/vst3/IPlugVST3.h"
#include "tests/framework/MemoryStreams.h"
#include "tests/framework/ProbePlug.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// These two ids travel in the same change list as the probe's own parameters 0 to 2, but the core
// handles them itself, and they never show up in the probe's notification log.
constexpr uint32_t kBypass = IPlugAdapterCore::kBypassId;
constexpr uint32_t kPreset = IPlugAdapterCore::kPresetId;

// Stereo host buffers in either precision, with every output sample preset to a sentinel.
template <typename T>
struct Buffers {
  // Every input sample is a small multiple of 1/8, exact in float and double, so results can be
  // compared with ==. Inputs stay between -0.5 and 1, and the probe's outputs therefore at 2 or
  // below, so a 9 left in an output means it was not written.
  explicit Buffers(int n, T sentinel = T(9))
      : inL(n), inR(n), outL(n, sentinel), outR(n, sentinel) {
    for (int i = 0; i < n; ++i) {
      inL[i] = T(0.25) * T(i % 7) - T(0.5);
      inR[i] = T(0.125) * T(i % 5);
    }
  }
  // The vectors must stay declared before the pointer arrays: members are initialised in this
  // order, and the arrays take their addresses from the finished vectors. A copy of this struct
  // would still point into the original's samples.
  std::vector<T> inL, inR, outL, outR;
  const T* in[2] = {inL.data(), inR.data()};
  T* out[2] = {outL.data(), outR.data()};
};

// The sample type of the buffers selects the 32-bit or 64-bit side of the block. The block refers
// to the arrays inside b, so b has to outlive every call that uses it. Tests then override single
// fields to build the unusual cases.
template <typename T>
HostBlock MakeBlock(Buffers<T>& b, int n) {
  HostBlock block;
  block.numSamples = n;
  block.SetBuses(b.in, 2, b.out, 2);
  return block;
}

// Starts each test from preset 0 with 32-bit samples, 48 kHz and at most 64 samples per block.
// Initialize has already notified all three parameters by then, so the logs are emptied to leave
// only what the test itself causes.
class Adapter : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(plug.Initialize());
    ASSERT_TRUE(plug.SetupProcessing(32, 48000.0, 64));
    plug.changes.clear();
    plug.valuesSeen.clear();
  }
  // Sends parameter changes without any audio, as a host does while it is not playing. The list is
  // taken by value, so its storage lasts until the call has returned.
  bool Deliver(std::vector<ParamChange> changes) {
    HostBlock block;
    block.changes = changes.data();
    block.numChanges = static_cast<int32_t>(changes.size());
    return plug.ProcessHostBlock(block);
  }
  ProbePlug plug{2};
};

// Restoring preset 0 notifies every parameter, so the log shows 0, 1, 2 once per Initialize. The
// direct Set in between is not logged, and the second call takes its -2 back to -10 even though it
// answers false. After Terminate, Initialize succeeds again.
TEST(AdapterLifecycle, SecondInitializeAnswersFalseButRestoresPresetZeroAgain) {
  ProbePlug plug;
  EXPECT_TRUE(plug.Initialize());
  EXPECT_EQ(plug.changes, (std::vector<int>{0, 1, 2}));
  plug.GetParam(1)->Set(-2.0);
  EXPECT_FALSE(plug.Initialize());
  EXPECT_EQ(plug.GetParamValue(1), -10.0);
  EXPECT_EQ(plug.changes, (std::vector<int>{0, 1, 2, 0, 1, 2}));
  plug.Terminate();
  EXPECT_TRUE(plug.Initialize());
  EXPECT_TRUE(plug.SetActive(true));
  EXPECT_TRUE(plug.SetActive(false));
}

struct SetupCase {
  int32_t bits;
  double rate;
  int32_t maxBlock;
};

void PrintTo(const SetupCase& c, std::ostream* os) {
  *os << c.bits << " bits, " << c.rate << " Hz, " << c.maxBlock;
}

class RefusedSetup : public ::testing::TestWithParam<SetupCase> {};

// A valid setup comes first, so there are stored values a refused call could damage. Bypass is
// switched on because a fresh instance has it off, and a wrongly cleared flag would otherwise go
// unnoticed.
TEST_P(RefusedSetup, ChangesNothing) {
  ProbePlug plug;
  ASSERT_TRUE(plug.SetupProcessing(64, 48000.0, 256));
  plug.Initialize();
  ParamChange bypassOn{kBypass, 1.0};
  HostBlock flush;
  flush.changes = &bypassOn;
  flush.numChanges = 1;
  plug.ProcessHostBlock(flush);
  // Taken after the accepted setup, which resets once itself, so that only a reset caused by the
  // refused call would make a difference.
  const int resets = plug.resets;

  EXPECT_FALSE(plug.SetupProcessing(GetParam().bits, GetParam().rate, GetParam().maxBlock));
  EXPECT_EQ(plug.GetSampleRate(), 48000.0);
  EXPECT_EQ(plug.GetBlockSize(), 256);
  EXPECT_EQ(plug.resets, resets);
  EXPECT_TRUE(plug.IsBypassed());
}

// The first three rows have a sample size other than 32 or 64, the rest a rate that cannot be
// used. The whole part of the rate must lie between 1 and 2147483647: 0.5 truncates to 0, and
// 2147483648 is one too many.
INSTANTIATE_TEST_SUITE_P(Cases, RefusedSetup,
                         ::testing::Values(SetupCase{16, 44100.0, 512}, SetupCase{0, 44100.0, 512},
                                           SetupCase{128, 44100.0, 512}, SetupCase{32, kNaN, 512},
                                           SetupCase{32, kInf, 512}, SetupCase{64, -kInf, 512},
                                           SetupCase{32, 0.0, 512}, SetupCase{32, 0.5, 512},
                                           SetupCase{32, -44100.0, 512},
                                           SetupCase{32, 2147483648.0, 512},
                                           SetupCase{32, 1e300, 512}));

// Only the sample size and an unusable rate are refused: a host announcing no maximum block
// still gets its rate stored, a reset, and blocks that process.
TEST(AdapterSetup, MaximumBlockBelowOneIsAcceptedAndBlocksStillProcess) {
  // Without a usable maximum the core still has to choose a piece length. Each piece must be
  // longer than zero and together they must cover all 1000 samples, however they are divided.
  for (const int32_t maxBlock : {0, -1}) {
    ProbePlug plug;
    plug.Initialize();
    ASSERT_TRUE(plug.SetupProcessing(32, 44100.0, maxBlock)) << maxBlock;
    EXPECT_EQ(plug.GetSampleRate(), 44100.0);
    EXPECT_EQ(plug.GetBlockSize(), maxBlock);
    EXPECT_EQ(plug.GetProcessSetup().maxSamplesPerBlock, maxBlock);
    EXPECT_EQ(plug.resets, 1);

    Buffers<float> b(1000);
    HostBlock block = MakeBlock(b, 1000);
    ASSERT_TRUE(plug.ProcessHostBlock(block));
    int total = 0;
    for (const int n : plug.blockSizes) {
      ASSERT_GT(n, 0);
      total += n;
    }
    EXPECT_EQ(total, 1000);
  }
}

// Sets up twice, directly and through the VST3 wrapper. Each accepted setup resets once, which
// makes 2, and the flush in between adds none. The fraction of 44100.7 must survive, as the rate
// is stored unrounded.
TEST(AdapterSetup, StoresRateAndBlockKeepsBypassAndResets) {
  ProbePlug plug;
  plug.Initialize();
  EXPECT_TRUE(plug.SetupProcessing(32, 48000.0, 64));
  EXPECT_FALSE(plug.IsBypassed());  // a fresh instance starts processing
  ParamChange bypassOn{kBypass, 1.0};
  HostBlock flush;
  flush.changes = &bypassOn;
  flush.numChanges = 1;
  plug.ProcessHostBlock(flush);
  ASSERT_TRUE(plug.IsBypassed());

  // Hosts set processing up again right after restoring a session; its bypass must stay.
  IPlugVST3 vst3(plug);
  EXPECT_TRUE(vst3.SetupProcessing(64, 44100.7, 1024, 1));
  EXPECT_TRUE(plug.IsBypassed());
  EXPECT_EQ(plug.GetSampleRate(), 44100.7);
  EXPECT_EQ(plug.GetBlockSize(), 1024);
  EXPECT_EQ(plug.resets, 2);
  EXPECT_EQ(plug.GetProcessSetup().sampleSizeBits, 64);
  EXPECT_EQ(vst3.ProcessMode(), 1);
  // The largest rate that still truncates to a 32-bit whole number.
  EXPECT_TRUE(plug.SetupProcessing(32, 2147483647.9, 8));
  // The other end of the accepted range: a whole part of exactly 1.
  EXPECT_TRUE(plug.SetupProcessing(32, 1.0, 1));
}

TEST_F(Adapter, ChangesAreStoredPushedToTheEditorAndNotifiedInTheirOrder) {
  // The plug-in takes ownership of the surface. The raw pointer is only for reading the log and is
  // valid as long as the surface stays attached.
  auto* surface = new RecordingSurface;
  plug.AttachEditorSurface(std::unique_ptr<IEditorSurface>(surface));
  // Ids 77 and 12345 belong to no parameter; they are skipped without failing the block or
  // disturbing the others. Parameter 1 runs from -40 to 0 with shape 2, so 0.5 becomes -40 + 40 *
  // 0.25 = -30.
  ASSERT_TRUE(Deliver({{2, 0.25}, {0, 0.6}, {1, 0.5}, {77, 0.5}, {12345, 0.1}}));
  EXPECT_EQ(plug.changes, (std::vector<int>{2, 0, 1}));
  EXPECT_EQ(plug.GetParamValue(2), 0.25);
  EXPECT_EQ(plug.GetParamValue(0), 1.0);
  EXPECT_EQ(plug.GetParamValue(1), -30.0);
  ASSERT_EQ(surface->pushed.size(), 3u);
  EXPECT_EQ(surface->pushed[1], (std::pair<int, double>{0, 1.0}));  // the switch as it is now set
  EXPECT_EQ(surface->pushed[2], (std::pair<int, double>{1, 0.5}));
}

// Changes are applied one after another, so the last one wins, not the largest.
TEST_F(Adapter, RepeatedChangesOfOneParameterEndAtTheLast) {
  ASSERT_TRUE(Deliver({{2, 0.1}, {2, 0.9}, {2, 0.4}}));
  EXPECT_EQ(plug.GetParamValue(2), 0.4);
}

// Bypass is switched on first, because NaN compares false with everything and a plain "above one
// half" test would turn it off. For the preset id, NaN must not restore slot 0 either, which would
// notify all parameters.
TEST_F(Adapter, NaNFromTheHostKeepsEveryValue) {
  ASSERT_TRUE(Deliver({{kBypass, 1.0}}));
  ASSERT_TRUE(Deliver({{1, kNaN}, {kBypass, kNaN}, {kPreset, kNaN}}));
  EXPECT_EQ(plug.GetParamValue(1), -10.0);
  EXPECT_TRUE(plug.IsBypassed());
  EXPECT_TRUE(plug.changes.empty());
}

// The slot is the value times the number of presets, truncated. With two presets, 0.75 gives slot
// 1 and 1.0 gives slot 2, one past the end. The parameter is moved to -1 beforehand, so a restore
// would be visible.
TEST_F(Adapter, PresetChangeRestoresTheSlotItsValueNames) {
  plug.GetParam(1)->Set(-1.0);
  ASSERT_TRUE(Deliver({{kPreset, 0.3}}));  // 0.3 x 2 presets -> slot 0
  EXPECT_EQ(plug.GetParamValue(1), -10.0);
  EXPECT_EQ(plug.changes, (std::vector<int>{0, 1, 2}));

  plug.changes.clear();
  plug.GetParam(1)->Set(-1.0);
  ASSERT_TRUE(Deliver({{kPreset, 0.75}, {kPreset, 1.0}, {kPreset, kInf}}));
  EXPECT_EQ(plug.GetParamValue(1), -1.0);  // slot 1 is empty, slot 2 does not exist
  EXPECT_TRUE(plug.changes.empty());
}

// Exactly 0.5 leaves bypass off, unlike a switch parameter, which turns on at 0.5. The value read
// back is 0 or 1, not the number that was sent.
TEST_F(Adapter, BypassNeedsMoreThanHalf) {
  ASSERT_TRUE(Deliver({{kBypass, 0.5}}));
  EXPECT_FALSE(plug.IsBypassed());
  EXPECT_EQ(plug.GetNormalized(kBypass), 0.0);
  ASSERT_TRUE(Deliver({{kBypass, 0.51}}));
  EXPECT_TRUE(plug.IsBypassed());
  EXPECT_EQ(plug.GetNormalized(kBypass), 1.0);
}

// The sentinel still in the output and the empty size log show that neither the buffers nor the
// plug-in's processing were touched.
TEST_F(Adapter, ZeroSampleBlockOnlyDeliversChanges) {
  Buffers<float> b(16);
  HostBlock block = MakeBlock(b, 0);
  ParamChange change{2, 0.5};
  block.changes = &change;
  block.numChanges = 1;
  ASSERT_TRUE(plug.ProcessHostBlock(block));
  EXPECT_EQ(plug.GetParamValue(2), 0.5);
  EXPECT_TRUE(plug.blockSizes.empty());
  EXPECT_EQ(b.outL[0], 9.0f);
}

// The probe doubles both channels and adds 1 on the right only, so swapped channels or skipped
// samples show up. A failed ASSERT leaves just this helper; the calling test carries on.
template <typename T>
void ExpectProcessed(const Buffers<T>& b, int n) {
  for (int i = 0; i < n; ++i) {
    ASSERT_EQ(b.outL[i], T(2) * b.inL[i]) << i;
    ASSERT_EQ(b.outR[i], T(2) * b.inR[i] + T(1)) << i;
  }
}

// With a maximum of 64, 200 samples split into 64 + 64 + 64 + 8. Checking every sample also proves
// that each piece continues where the previous one ended. The second half repeats this in 64 bits,
// with a new maximum of 50.
TEST_F(Adapter, LongBlocksAreProcessedInPiecesOfTheSetUpMaximum) {
  Buffers<float> b32(200);
  HostBlock block32 = MakeBlock(b32, 200);
  ASSERT_TRUE(plug.ProcessHostBlock(block32));
  EXPECT_EQ(plug.blockSizes, (std::vector<int>{64, 64, 64, 8}));
  ExpectProcessed(b32, 200);

  plug.blockSizes.clear();
  ASSERT_TRUE(plug.SetupProcessing(64, 48000.0, 50));
  Buffers<double> b64(120);
  HostBlock block64 = MakeBlock(b64, 120);
  ASSERT_TRUE(plug.ProcessHostBlock(block64));
  EXPECT_EQ(plug.blockSizes, (std::vector<int>{50, 50, 20}));
  ExpectProcessed(b64, 120);
}

// Hosts may pass the same arrays for input and output, so the originals are copied for comparison
// before they are overwritten. The 64-bit block is accepted although the fixture set up 32 bits,
// and 100 samples also take this through more than one piece.
TEST_F(Adapter, SameArraysInAndOutWorkInBothPrecisions) {
  Buffers<double> b64(100);
  const std::vector<double> inL = b64.inL, inR = b64.inR;
  double* io64[2] = {b64.inL.data(), b64.inR.data()};
  HostBlock block64 = MakeBlock(b64, 100);
  block64.out64 = io64;
  ASSERT_TRUE(plug.ProcessHostBlock(block64));
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(b64.inL[i], 2.0 * inL[i]);
    ASSERT_EQ(b64.inR[i], 2.0 * inR[i] + 1.0);
  }
  Buffers<float> b32(100);
  const std::vector<float> inL32 = b32.inL;
  float* io32[2] = {b32.inL.data(), b32.inR.data()};
  HostBlock block32 = MakeBlock(b32, 100);
  block32.out32 = io32;
  ASSERT_TRUE(plug.ProcessHostBlock(block32));
  for (int i = 0; i < 100; ++i) ASSERT_EQ(b32.inL[i], 2.0f * inL32[i]);
}

// Silence still goes through the plug-in: the left output is 2 * 0 and the right one 2 * 0 + 1.
// The 1 tells processed silence apart from an output that was merely cleared.
TEST_F(Adapter, NoInputBuffersProcessSilence) {
  Buffers<float> b(100);
  HostBlock block = MakeBlock(b, 100);
  block.in32 = nullptr;
  ASSERT_TRUE(plug.ProcessHostBlock(block));
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(b.outL[i], 0.0f);
    ASSERT_EQ(b.outR[i], 1.0f);
  }
  // One channel missing: the other is still read.
  Buffers<double> b64(10);
  const double* oneIn[2] = {b64.inL.data(), nullptr};
  HostBlock block64 = MakeBlock(b64, 10);
  block64.in64 = oneIn;
  ASSERT_TRUE(plug.ProcessHostBlock(block64));
  EXPECT_EQ(b64.outL[3], 2.0 * b64.inL[3]);
  EXPECT_EQ(b64.outR[3], 1.0);
}

// All four blocks succeed, since a host may run a plug-in with nothing connected. The buffers
// remain reachable from the test, so the sentinel reveals any write to a bus that was withdrawn.
TEST_F(Adapter, NoOutputBuffersOrAnInactiveBusWriteNothing) {
  Buffers<float> b(100);
  HostBlock none = MakeBlock(b, 100);
  none.out32 = nullptr;
  EXPECT_TRUE(plug.ProcessHostBlock(none));
  HostBlock zero = MakeBlock(b, 100);
  zero.numOutputs = 0;
  EXPECT_TRUE(plug.ProcessHostBlock(zero));
  HostBlock inactive = MakeBlock(b, 100);
  inactive.outputActive = false;
  EXPECT_TRUE(plug.ProcessHostBlock(inactive));
  Buffers<double> b64(100);
  HostBlock inactive64 = MakeBlock(b64, 100);
  inactive64.outputActive = false;
  EXPECT_TRUE(plug.ProcessHostBlock(inactive64));
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(b.outL[i], 9.0f);
    ASSERT_EQ(b.outR[i], 9.0f);
    ASSERT_EQ(b64.outL[i], 9.0);
  }
}

// The probe fills two channels. The third must be cleared by the core, or the host would play
// whatever the buffer held before.
TEST_F(Adapter, ExtraHostOutputChannelsGetSilence) {
  Buffers<float> b(10);
  std::vector<float> third(10, 9.0f);
  float* out[3] = {b.outL.data(), b.outR.data(), third.data()};
  HostBlock block = MakeBlock(b, 10);
  block.out32 = out;
  block.numOutputs = 3;
  ASSERT_TRUE(plug.ProcessHostBlock(block));
  ExpectProcessed(b, 10);
  EXPECT_EQ(third, std::vector<float>(10, 0.0f));
}

// The size log stays empty because the core does the copying itself. In the 64-bit block only one
// input is announced, so the right output has nothing to copy and is cleared, although its input
// pointer is still in the array.
TEST_F(Adapter, BypassCopiesInputToOutputAndLeavesThePlugInAlone) {
  ASSERT_TRUE(Deliver({{kBypass, 1.0}}));
  Buffers<float> b32(100);
  HostBlock block32 = MakeBlock(b32, 100);
  ASSERT_TRUE(plug.ProcessHostBlock(block32));
  EXPECT_EQ(b32.outL, b32.inL);
  EXPECT_EQ(b32.outR, b32.inR);
  Buffers<double> b64(100);
  HostBlock block64 = MakeBlock(b64, 100);
  block64.numInputs = 1;  // the output without a matching input is silent
  ASSERT_TRUE(plug.ProcessHostBlock(block64));
  EXPECT_EQ(b64.outL, b64.inL);
  EXPECT_EQ(b64.outR, std::vector<double>(100, 0.0));
  EXPECT_TRUE(plug.blockSizes.empty());
}

// The double input is the widened float, so both runs start from identical numbers and only the
// final narrowing may differ. The signal is 300 samples long, so both runs are also split into
// pieces of 64.
TEST_F(Adapter, ThirtyTwoAndSixtyFourBitAgreeUpToTheConversion) {
  Buffers<float> b32(300);
  Buffers<double> b64(300);
  for (int i = 0; i < 300; ++i) {
    b32.inL[i] = std::sin(0.01f * i);
    b64.inL[i] = b32.inL[i];
  }
  HostBlock block32 = MakeBlock(b32, 300);
  HostBlock block64 = MakeBlock(b64, 300);
  ASSERT_TRUE(plug.ProcessHostBlock(block32));
  ASSERT_TRUE(plug.SetupProcessing(64, 48000.0, 64));
  ASSERT_TRUE(plug.ProcessHostBlock(block64));
  for (int i = 0; i < 300; ++i) ASSERT_EQ(b32.outL[i], static_cast<float>(b64.outL[i])) << i;
}

// The whole output must be cleared, beyond the first 64 samples too, so that no leftover or
// half-processed audio reaches the host.
TEST_F(Adapter, AFailingBlockAnswersFalseWithSilence) {
  plug.throwOnProcess = true;
  Buffers<float> b32(100);
  HostBlock block32 = MakeBlock(b32, 100);
  EXPECT_FALSE(plug.ProcessHostBlock(block32));
  EXPECT_EQ(b32.outL, std::vector<float>(100, 0.0f));
  EXPECT_EQ(b32.outR, std::vector<float>(100, 0.0f));
  Buffers<double> b64(100);
  HostBlock block64 = MakeBlock(b64, 100);
  EXPECT_FALSE(plug.ProcessHostBlock(block64));
  EXPECT_EQ(b64.outL, std::vector<double>(100, 0.0));

  plug.throwOnProcess = false;
  EXPECT_TRUE(plug.ProcessHostBlock(block32));  // the lock was released on the way out
  // A negative length is refused outright, whereas zero is valid and only delivers changes.
  EXPECT_FALSE(plug.ProcessHostBlock(MakeBlock(b32, -1)));
}

TEST_F(Adapter, DenormalsAreFlushedOnlyInsideTheCall) {
  Buffers<double> b(4);
  // 1e-310 is below the smallest normal double, about 2.2e-308. The volatile makes the
  // multiplication further down happen at run time, under the floating-point mode then in force,
  // instead of being folded by the compiler.
  volatile double tiny = 1e-310;
  // Assigning the same number of samples reuses the storage, so the pointers already held in b.in
  // stay valid.
  b.inL.assign(4, static_cast<double>(tiny));
  HostBlock block = MakeBlock(b, 4);
  ASSERT_TRUE(plug.SetupProcessing(64, 48000.0, 64));
  ASSERT_TRUE(plug.ProcessHostBlock(block));
#ifdef ORTEL_DENORMAL_GUARD
  EXPECT_EQ(b.outL[0], 0.0);  // read as zero inside
#endif
  // If flushing were still on after the call, this product would be 0.
  volatile double twice = tiny * 2.0;
  EXPECT_EQ(twice, 2e-310);  // and restored afterwards
}

// Parameter 1 starts at -10, which is 30 of the 40 units above its minimum; with shape 2 the root
// of 30 / 40 is its position. Unknown ids read as 0 and refuse to be set. Bypass and preset have
// no real range, so their conversions return the number unchanged, while 12 on parameter 1 clamps
// to the maximum.
TEST_F(Adapter, ValueQueriesAndConversionsById) {
  EXPECT_EQ(plug.GetNormalized(kPreset), 0.0);
  EXPECT_EQ(plug.GetNormalized(1), std::sqrt(30.0 / 40.0));
  EXPECT_EQ(plug.GetNormalized(999), 0.0);

  EXPECT_TRUE(plug.SetNormalized(1, 0.5));
  EXPECT_EQ(plug.GetParamValue(1), -30.0);
  EXPECT_FALSE(plug.SetNormalized(1, kNaN));
  EXPECT_EQ(plug.GetParamValue(1), -30.0);
  EXPECT_FALSE(plug.SetNormalized(kPreset, 1.0));
  EXPECT_FALSE(plug.SetNormalized(3, 1.0));
  EXPECT_TRUE(plug.changes.empty());  // no notification from the controller

  EXPECT_EQ(plug.NormalizedToPlain(0, 0.6), 1.0);
  EXPECT_EQ(plug.NormalizedToPlain(1, 0.5), -30.0);
  EXPECT_EQ(plug.NormalizedToPlain(kBypass, 0.7), 0.7);
  EXPECT_EQ(plug.PlainToNormalized(kPreset, 0.3), 0.3);
  EXPECT_EQ(plug.PlainToNormalized(1, -30.0), 0.5);
  EXPECT_EQ(plug.PlainToNormalized(1, 12.0), 1.0);
}

// The text has to come from the snapped value. Plain truncation of 0.6 would say "off" for a
// position that switches on.
TEST_F(Adapter, SwitchTextFollowsTheSameSnappingAsSettingIt) {
  std::string text;
  ASSERT_TRUE(plug.NormalizedToText(0, 0.6, text));
  EXPECT_EQ(text, "on");
  ASSERT_TRUE(plug.NormalizedToText(0, 0.4, text));
  EXPECT_EQ(text, "off");
  ASSERT_TRUE(plug.NormalizedToText(1, 0.5, text));
  EXPECT_EQ(text, "-30.0");
  ASSERT_TRUE(plug.NormalizedToText(2, 0.5, text));
  EXPECT_EQ(text, "0.50");
  EXPECT_FALSE(plug.NormalizedToText(3, 0.0, text));
  EXPECT_FALSE(plug.NormalizedToText(1, kNaN, text));
}

// Listed texts and plain numbers are both understood, and numbers out of range clamp, so "-1e9"
// lands on the minimum. "-30" is 10 of 40 units up, and the root of 0.25 gives 0.5.
TEST_F(Adapter, TextReadsBackAsARealValue) {
  double n = -1;
  ASSERT_TRUE(plug.TextToNormalized(1, "-30", n));
  EXPECT_EQ(n, 0.5);
  ASSERT_TRUE(plug.TextToNormalized(1, "-1e9", n));
  EXPECT_EQ(n, 0.0);
  ASSERT_TRUE(plug.TextToNormalized(0, "on", n));
  EXPECT_EQ(n, 1.0);
  ASSERT_TRUE(plug.TextToNormalized(0, "0", n));
  EXPECT_EQ(n, 0.0);
  // Set to a value no conversion returns, to show that a failed one leaves the result alone.
  n = -1;
  EXPECT_FALSE(plug.TextToNormalized(1, "abc", n));
  EXPECT_FALSE(plug.TextToNormalized(1, "nan", n));
  EXPECT_FALSE(plug.TextToNormalized(1, nullptr, n));
  EXPECT_EQ(n, -1);
}

// What a validator checks of the bypass: set in the controller, read back, texts both ways.
TEST_F(Adapter, BypassIsSetInTheControllerAndReadsAsOffOrOn) {
  auto* surface = new RecordingSurface;
  plug.AttachEditorSurface(std::unique_ptr<IEditorSurface>(surface));
  const struct {
    double set;
    bool on;
  } cases[] = {{1.0, true}, {0.5, false}, {0.51, true}, {0.0, false}, {7.0, true}, {-1.0, false}};
  // Each value goes through set, read, text and back, and the four answers must agree. Values
  // outside 0 to 1 are accepted and fall on their own side of one half. The last row leaves bypass
  // off, which the NaN check after the loop relies on.
  for (const auto& c : cases) {
    ASSERT_TRUE(plug.SetNormalized(kBypass, c.set)) << c.set;
    EXPECT_EQ(plug.IsBypassed(), c.on) << c.set;
    EXPECT_EQ(plug.GetNormalized(kBypass), c.on ? 1.0 : 0.0) << c.set;
    std::string text;
    ASSERT_TRUE(plug.NormalizedToText(kBypass, c.set, text)) << c.set;
    EXPECT_EQ(text, c.on ? "on" : "off") << c.set;
    double n = -1;
    ASSERT_TRUE(plug.TextToNormalized(kBypass, text.c_str(), n)) << text;
    EXPECT_EQ(n, c.on ? 1.0 : 0.0) << text;
  }
  EXPECT_FALSE(plug.SetNormalized(kBypass, kNaN));
  EXPECT_FALSE(plug.IsBypassed());
  std::string text;
  EXPECT_FALSE(plug.NormalizedToText(kBypass, kNaN, text));
  double n = -1;
  // Unlike a switch parameter, bypass reads only its exact texts "off" and "on", not numbers.
  EXPECT_FALSE(plug.TextToNormalized(kBypass, "1", n));
  EXPECT_FALSE(plug.TextToNormalized(kBypass, "On", n));
  EXPECT_FALSE(plug.TextToNormalized(kBypass, nullptr, n));
  EXPECT_EQ(n, -1);
  // Setting bypass through the controller neither notifies the plug-in nor pushes anything to the
  // editor.
  EXPECT_TRUE(plug.changes.empty());
  EXPECT_TRUE(surface->pushed.empty());
}

// The state is three little-endian doubles and a 32-bit integer, 24 + 4 = 28 bytes, written in two
// calls. Saved sessions depend on this layout, so the bytes are compared directly. Loading them
// into another instance notifies every parameter and refreshes the editor once, not once per
// value.
TEST_F(Adapter, StateIsTheParameterBlockThenTheBypassInt) {
  plug.GetParam(1)->Set(-12.5);
  ASSERT_TRUE(Deliver({{kBypass, 1.0}}));
  MemorySink sink;
  ASSERT_TRUE(plug.SaveState(sink));
  EXPECT_EQ(sink.Writes(), 2);
  std::vector<uint8_t> expected = DoublesLE({0.0, -12.5, 1.0});
  expected.insert(expected.end(), {1, 0, 0, 0});
  EXPECT_EQ(sink.bytes, expected);

  ProbePlug other;
  auto* surface = new RecordingSurface;
  other.AttachEditorSurface(std::unique_ptr<IEditorSurface>(surface));
  MemorySource source(sink.bytes);
  ASSERT_TRUE(other.LoadState(source));
  EXPECT_EQ(other.GetParamValue(1), -12.5);
  EXPECT_TRUE(other.IsBypassed());
  EXPECT_EQ(other.changes, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(surface->refreshes, 1);
}

// The first sink refuses the parameter block, the second the bypass integer after it. Either one
// must fail the save, or the host would keep a truncated state as good.
TEST_F(Adapter, ARefusedWriteIsAFailedSave) {
  MemorySink first(1);
  EXPECT_FALSE(plug.SaveState(first));
  EXPECT_EQ(first.Writes(), 1);  // nothing after the refused block
  MemorySink second(2);
  EXPECT_FALSE(plug.SaveState(second));
}

TEST_F(Adapter, AShortStateSetsOnlyTheWholeValuesItDelivers) {
  // Runs once with everything in a single read and once in 3-byte pieces, so value boundaries also
  // fall inside a read. The outcome must be the same.
  for (const int32_t perRead : {INT32_MAX, 3}) {
    plug.GetParam(1)->Set(-20.0);
    plug.GetParam(2)->Set(0.5);
    plug.changes.clear();
    // 12 bytes: parameter 0 whole, then half of parameter 1 (-12.3 has no zero bytes to hide a
    // splice with the current value).
    std::vector<uint8_t> bytes = DoublesLE({1.0, -12.3});
    // 8 of the 12 bytes make one whole double; the other 4 are dropped and parameter 1 keeps its
    // -20. All three parameters are notified even so, and the load counts as successful.
    bytes.resize(12);
    MemorySource source(bytes);
    source.SetMaxPerRead(perRead);
    ASSERT_TRUE(plug.LoadState(source)) << perRead;
    EXPECT_EQ(plug.GetParamValue(0), 1.0) << perRead;
    EXPECT_EQ(plug.GetParamValue(1), -20.0) << perRead;
    EXPECT_EQ(plug.GetParamValue(2), 0.5) << perRead;
    EXPECT_EQ(plug.changes, (std::vector<int>{0, 1, 2})) << perRead;
    EXPECT_FALSE(plug.IsBypassed());
  }

  plug.changes.clear();
  // An empty stream is the extreme short state: nothing changes, yet the load succeeds and still
  // notifies.
  MemorySource empty({});
  EXPECT_TRUE(plug.LoadState(empty));
  EXPECT_EQ(plug.GetParamValue(0), 1.0);
  EXPECT_EQ(plug.changes, (std::vector<int>{0, 1, 2}));
}

// At 5 bytes per read, the 28 bytes take six reads and no double arrives in one piece. A short
// read must therefore be continued, not taken for the end of the state.
TEST_F(Adapter, AStreamDeliveringInPiecesIsReadWhole) {
  std::vector<uint8_t> bytes = DoublesLE({1.0, -5.0, 0.75});
  bytes.insert(bytes.end(), {2, 0, 0, 0});
  MemorySource source(bytes);
  source.SetMaxPerRead(5);
  ASSERT_TRUE(plug.LoadState(source));
  EXPECT_EQ(plug.GetParamValue(1), -5.0);
  EXPECT_EQ(plug.GetParamValue(2), 0.75);
  EXPECT_TRUE(plug.IsBypassed());  // any non-zero bypass integer
  EXPECT_EQ(source.Position(), 28u);
}

// A stream that fails at its first read, part-way through the values or at the bypass flag.
TEST_F(Adapter, AFailedReadChangesNothingAndAnswersFalse) {
  auto* surface = new RecordingSurface;
  plug.AttachEditorSurface(std::unique_ptr<IEditorSurface>(surface));
  // Bypass is on while the streams below carry 0, and their values differ from the current ones,
  // so even a partly applied load would show.
  ASSERT_TRUE(Deliver({{kBypass, 1.0}}));
  plug.changes.clear();
  surface->pushed.clear();
  const std::vector<double> before = {plug.GetParamValue(0), plug.GetParamValue(1),
                                      plug.GetParamValue(2)};
  // With 5 bytes per read, two reads stop at byte 10, inside the second value, and four at byte
  // 20, inside the third. The last row delivers all values in one read and fails at the bypass
  // integer. Nothing may be applied until that final read has succeeded.
  const struct {
    int failAfter;
    int32_t perRead;
  } cases[] = {{0, INT32_MAX}, {2, 5}, {4, 5}, {1, INT32_MAX}};
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes = DoublesLE({1.0, -5.0, 0.75});
    bytes.insert(bytes.end(), {0, 0, 0, 0});
    MemorySource source(bytes, c.failAfter);
    source.SetMaxPerRead(c.perRead);
    EXPECT_FALSE(plug.LoadState(source)) << c.failAfter;
    const std::vector<double> after = {plug.GetParamValue(0), plug.GetParamValue(1),
                                       plug.GetParamValue(2)};
    EXPECT_EQ(after, before) << c.failAfter;
    EXPECT_TRUE(plug.IsBypassed()) << c.failAfter;
    EXPECT_TRUE(plug.changes.empty()) << c.failAfter;
    EXPECT_TRUE(surface->pushed.empty()) << c.failAfter;
    EXPECT_EQ(surface->refreshes, 0) << c.failAfter;
  }
}

// The two bytes after the 28 of the state belong to whoever wrote them, so the stream must be left
// standing exactly in front of them.
TEST_F(Adapter, BytesAfterTheStateAreNeverRead) {
  std::vector<uint8_t> bytes = DoublesLE({0.0, -1.0, 0.5});
  bytes.insert(bytes.end(), {0, 0, 0, 0, 0xAA, 0xBB});
  MemorySource source(bytes);
  ASSERT_TRUE(plug.LoadState(source));
  EXPECT_EQ(source.Position(), 28u);
}

}  // namespace
