// What a host sees of the compressor through the adapter: exported parameters, state bytes,
// bypass, preset changes and both sample formats.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

#include "host/vst3/IPlugVST3.h"
#include "tests/framework/MemoryStreams.h"
#include "tests/plugin/PluginHarness.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One line of the exported table. Defaults are normalized and compared with exact equality, so
// they need all the digits a double holds; a rounded 0.3015 would fail.
struct ExportedRow {
  int position;
  uint32_t id;
  const char* title;
  const char* units;
  int32_t stepCount;
  double defaultNormalized;
  int32_t flags;
  int32_t precision;
};

// googletest finds this overload by argument-dependent lookup and names the failing row with it,
// instead of dumping the struct's raw bytes.
void PrintTo(const ExportedRow& r, std::ostream* os) {
  *os << r.position << " " << r.title;
}

// clang-format off
const ExportedRow kExportedRows[] = {
  {0,  kPresetParamId, "Preset",                 "",   1, 0,                   32768, 0},
  {1,  kBypassParamId, "Bypass",                 "",   1, 0,                   65545, 0},
  {2,  0,  "Middle/Side processing", "",   1, 0,                   9, 0},
  {3,  1,  "Link channels",          "",   1, 0,                   9, 0},
  {4,  2,  "Enable Channel 1",       "",   1, 1,                   9, 0},
  {5,  3,  "Enable Channel 2",       "",   1, 1,                   9, 0},
  {6,  4,  "Attack ch1",             "ms", 0, 0.30151134457776363, 1, 1},
  {7,  5,  "Release ch1",            "ms", 0, 0.30151134457776363, 1, 1},
  {8,  6,  "Threshold ch1",          "dB", 0, 1,                   1, 1},
  {9,  7,  "Ratio ch1",              "-",  0, 0.10050378152592121, 1, 0},
  {10, 8,  "Softness ch1",           "-",  0, 0.7071067811865476,  1, 1},
  {11, 9,  "Makeup Gain ch1",        "-",  0, 0,                   1, 1},
  {12, 10, "Attack ch2",             "ms", 0, 0.30151134457776363, 1, 1},
  {13, 11, "Release ch2",            "ms", 0, 0.30151134457776363, 1, 1},
  {14, 12, "Threshold ch2",          "dB", 0, 1,                   1, 1},
  {15, 13, "Ratio ch2",              "-",  0, 0.10050378152592121, 1, 0},
  {16, 14, "Softness ch2",           "-",  0, 0.7071067811865476,  1, 1},
  {17, 15, "Makeup Gain ch2",        "-",  0, 0,                   1, 1},
  {18, 16, "Dry/Wet",                "-",  0, 1,                   1, 2},
};
// clang-format on

class ExportedParameters : public ::testing::TestWithParam<ExportedRow> {};

// Runs once per table row on a new plug-in, so no row sees values another has changed. The count
// is the 17 plug-in parameters plus preset and bypass.
TEST_P(ExportedParameters, RowMatches) {
  OrtelStereoCompressor plug;
  IPlugVST3 vst3(plug);
  ASSERT_TRUE(vst3.Initialize());
  ASSERT_EQ(vst3.ExportedParameterCount(), 19);
  const ExportedRow& row = GetParam();
  const ExportedParameter* e = vst3.ExportedParameterAt(row.position);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->id, row.id);
  EXPECT_EQ(e->title, row.title);
  EXPECT_EQ(e->units, row.units);
  EXPECT_EQ(e->stepCount, row.stepCount);
  EXPECT_EQ(e->defaultNormalized, row.defaultNormalized);
  EXPECT_EQ(e->flags, row.flags);
  EXPECT_EQ(e->unitId, 0);
  EXPECT_EQ(e->precision, row.precision);
  // Before any change, the current value the host reads must equal the advertised default, for the
  // preset and bypass ids too.
  EXPECT_EQ(vst3.GetNormalized(row.id), row.defaultNormalized);
}

// A parameter added to the plug-in needs a row in the table and a new count in the test above.
INSTANTIATE_TEST_SUITE_P(Nineteen, ExportedParameters, ::testing::ValuesIn(kExportedRows));

// Ties the normalized numbers of the table to real values and to the text a host displays.
TEST(HostValues, ExportedDefaultOfAttackSetsTenMilliseconds) {
  OrtelStereoCompressor plug;
  plug.Initialize();
  ASSERT_TRUE(plug.SetNormalized(ParamAttackCh1, 0.30151134457776363));
  EXPECT_NEAR(plug.GetParamValue(ParamAttackCh1), 10.0, 1e-12);
  std::string text;
  ASSERT_TRUE(plug.NormalizedToText(ParamAttackCh1, 0.30151134457776363, text));
  EXPECT_EQ(text, "10.0");
  ASSERT_TRUE(plug.NormalizedToText(ParamLinkChannels, 0.6, text));
  EXPECT_EQ(text, "on");
  // Half way is a ratio of 25.75, as AutomationIsDeliveredBeforeTheBlock expects; at precision 0
  // the text drops the fraction, where rounding would give 26.
  ASSERT_TRUE(plug.NormalizedToText(ParamRatioCh1, 0.5, text));
  EXPECT_EQ(text, "25");
}

// Builds a saved state by hand: the values as doubles, then the bypass flag in four bytes. All 17
// values give 17 * 8 + 4 = 140 bytes.
std::vector<uint8_t> StateBytes(const std::vector<double>& values, int32_t bypass) {
  std::vector<uint8_t> bytes = DoublesLE(values);
  ByteChunk flag;
  flag.PutInt32(bypass);
  bytes.insert(bytes.end(), flag.Data(), flag.Data() + 4);
  return bytes;
}

// Real values in parameter index order, where the exported table holds normalized ones: the 10 ms
// attack here is 0.3015... there. A changed default has to be changed in both.
const std::vector<double> kDefaults = {0, 0, 1, 1, 10, 10, 0, 2, -2, 0, 10, 10, 0, 2, -2, 0, 1};

// A fresh plug-in for each test, set up for 32-bit samples at 48 kHz. Expected smoothing factors
// below are worked out from that rate.
class HostState : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(plug.Initialize());
    ASSERT_TRUE(plug.SetupProcessing(32, 48000.0, 512));
  }
  std::vector<double> Values() const {
    std::vector<double> v;
    for (int i = 0; i < ParamCount; ++i) v.push_back(plug.GetParamValue(i));
    return v;
  }
  InspectableCompressor plug;
};

TEST_F(HostState, FreshInstanceSavesTheDefaultsIn140Bytes) {
  MemorySink sink;
  ASSERT_TRUE(plug.SaveState(sink));
  ASSERT_EQ(sink.bytes.size(), 140u);
  EXPECT_EQ(sink.bytes, StateBytes(kDefaults, 0));
  // Spelled-out bytes pin the byte order without relying on DoublesLE, which the comparison above
  // uses. Offsets 0, 16 and 32 are indices 0, 2 and 4 times eight bytes.
  const std::vector<uint8_t> zero(8, 0x00), one = {0, 0, 0, 0, 0, 0, 0xF0, 0x3F},
                                            ten = {0, 0, 0, 0, 0, 0, 0x24, 0x40};
  EXPECT_EQ(std::vector<uint8_t>(sink.bytes.begin(), sink.bytes.begin() + 8), zero);
  EXPECT_EQ(std::vector<uint8_t>(sink.bytes.begin() + 16, sink.bytes.begin() + 24), one);
  EXPECT_EQ(std::vector<uint8_t>(sink.bytes.begin() + 32, sink.bytes.begin() + 40), ten);
}

TEST_F(HostState, OutOfRangeValuesAreClampedNotRefused) {
  // The threshold spans -40 to 0 dB: 5 is pulled down to 0 and -100 up to -40.
  for (const auto& [stored, expected] : {std::pair{5.0, 0.0}, std::pair{-100.0, -40.0}}) {
    std::vector<double> values = kDefaults;
    values[ParamThresholdCh1] = stored;
    MemorySource source(StateBytes(values, 0));
    ASSERT_TRUE(plug.LoadState(source));
    EXPECT_EQ(plug.GetParamValue(ParamThresholdCh1), expected);
    // The clamped value must reach the graph as well as the parameter. At -40 dB the reciprocal is
    // 1 / 10^-4, about 10000.
    EXPECT_EQ(plug.gain_computer_ch1.get_threshold_reciprocal(),
              1.0 / std::pow(10.0, expected / 10.0));
  }
}

// Nine doubles and no bypass flag: a state that ends early still loads, and parameters beyond its
// end keep their present values.
TEST_F(HostState, SeventyTwoBytesSetTheFirstNineAndLeaveTheRest) {
  // Moves the remaining parameters away from their defaults; otherwise leaving them alone would
  // look the same as resetting them.
  for (int i = 9; i < ParamCount; ++i) SetParam(plug, i, plug.GetParam(i)->FromNormalized(0.4));
  const std::vector<double> before = Values();
  std::vector<double> values = {1, 1, 0, 0, 50, 60, -12, 8, -1};
  std::vector<uint8_t> bytes = DoublesLE(values);
  ASSERT_EQ(bytes.size(), 72u);
  MemorySource source(bytes);
  ASSERT_TRUE(plug.LoadState(source));
  const std::vector<double> after = Values();
  for (int i = 0; i < 9; ++i)
    EXPECT_EQ(after[static_cast<size_t>(i)], values[static_cast<size_t>(i)]) << i;
  for (int i = 9; i < ParamCount; ++i)
    EXPECT_EQ(after[static_cast<size_t>(i)], before[static_cast<size_t>(i)]) << i;
  // Every index was notified: the link switch applied channel 1's make-up to channel 2.
  EXPECT_EQ(plug.makeup_ch2.get_volume(), std::pow(10.0, before[ParamMakeupGainCh1] / 20.0));
  // The smoother follows the gain, which falls during an attack, so its release factor comes from
  // the attack time of 50 ms and not from the 60 ms release: exp(-1 / 2400).
  EXPECT_EQ(plug.gain_smoother_ch1.get_release_factor(),
            std::exp(-1.0 / ((50.0 * 0.001) * 48000.0)));
}

// Loading 2 means bypassed, but saving writes 1, so the flag does not survive a round trip
// unchanged.
TEST_F(HostState, AnyNonZeroBypassIntegerRestoresBypassed) {
  MemorySource two(StateBytes(kDefaults, 2));
  ASSERT_TRUE(plug.LoadState(two));
  EXPECT_TRUE(plug.IsBypassed());
  MemorySink sink;
  ASSERT_TRUE(plug.SaveState(sink));
  EXPECT_EQ(sink.bytes, StateBytes(kDefaults, 1));
  MemorySource zero(StateBytes(kDefaults, 0));
  ASSERT_TRUE(plug.LoadState(zero));
  EXPECT_FALSE(plug.IsBypassed());
}

// The bad number sits in the last parameter, behind sixteen good ones. A loader that applied
// values while reading would already have changed ratio and threshold, so everything has to be
// checked before anything is set.
TEST_F(HostState, NaNOrInfinityInAStateRefusesItWhole) {
  SetParam(plug, ParamRatioCh1, 12.0);
  SetParam(plug, ParamThresholdCh1, -20.0);
  const std::vector<double> before = Values();
  for (const double bad : {kNaN, -std::numeric_limits<double>::infinity()}) {
    std::vector<double> values = kDefaults;
    values[ParamDryWet] = bad;
    MemorySource source(StateBytes(values, 1));
    EXPECT_FALSE(plug.LoadState(source)) << bad;
    EXPECT_EQ(Values(), before) << bad;
    EXPECT_EQ(plug.gain_computer_ch1.get_ratio(), 12.0) << bad;
    EXPECT_FALSE(plug.IsBypassed()) << bad;
  }

  // The same from the host's automation: the output stays a number.
  ParamChange changes[] = {{ParamThresholdCh1, kNaN}, {ParamDryWet, kNaN}};
  HostBlock flush;
  flush.changes = changes;
  flush.numChanges = 2;
  // The block is accepted although both changes are dropped. Had a NaN been stored, the comparison
  // below would fail, since NaN is unequal even to itself.
  ASSERT_TRUE(plug.ProcessHostBlock(flush));
  EXPECT_EQ(Values(), before);
}

// Adds audio buffers to the set-up plug-in. Twin instances in these tests share them, so an output
// must be copied before the next block is built.
class HostBlocks : public HostState {
protected:
  // The returned block points into the fixture's buffers and is valid until the next call, which
  // refills them. Each call starts again at the signal's first sample; n may be 0 and at most
  // 4096.
  HostBlock Block32(int n, const ParamChange* changes = nullptr, int nChanges = 0) {
    inL.assign(signal.left.begin(), signal.left.begin() + n);
    inR.assign(signal.right.begin(), signal.right.begin() + n);
    // The test signal stays within about 1.55, so a leftover 9 shows an output that was never
    // written.
    outL.assign(static_cast<size_t>(n), 9.0f);
    outR.assign(static_cast<size_t>(n), 9.0f);
    in[0] = inL.data();
    in[1] = inR.data();
    out[0] = outL.data();
    out[1] = outR.data();
    HostBlock block;
    block.numSamples = n;
    block.numInputs = 2;
    block.in32 = in;
    block.numOutputs = 2;
    block.out32 = out;
    block.changes = changes;
    block.numChanges = nChanges;
    return block;
  }
  StereoSignal signal = MakeSignal(4096);
  std::vector<float> inL, inR, outL, outR;
  const float* in[2] = {};
  float* out[2] = {};
};

// The switch turns on strictly above one half: 0.5 is still off, 0.51 is on.
TEST_F(HostBlocks, BypassAtHalfStillProcessesAndJustAboveCopiesExactly) {
  SetParam(plug, ParamThresholdCh1, -30.0);
  SetParam(plug, ParamThresholdCh2, -30.0);
  const ParamChange half{IPlugAdapterCore::kBypassId, 0.5};
  ASSERT_TRUE(plug.ProcessHostBlock(Block32(1024, &half, 1)));
  EXPECT_FALSE(plug.IsBypassed());
  EXPECT_NE(outL, inL);

  const ParamChange above{IPlugAdapterCore::kBypassId, 0.51};
  ASSERT_TRUE(plug.ProcessHostBlock(Block32(1024, &above, 1)));
  EXPECT_TRUE(plug.IsBypassed());
  EXPECT_EQ(outL, inL);
  EXPECT_EQ(outR, inR);
}

// The first block must show a reduction, so that the zeros after bypassing prove the reading was
// cleared and not merely never set.
TEST_F(HostBlocks, BypassedBlocksMeasureNoReduction) {
  SetParam(plug, ParamThresholdCh1, -30.0);
  SetParam(plug, ParamThresholdCh2, -30.0);
  ASSERT_TRUE(plug.ProcessHostBlock(Block32(1024)));
  EXPECT_GT(plug.GetGainReductionDb(0), 1.0);
  EXPECT_GT(plug.GetGainReductionDb(1), 1.0);
  const ParamChange on{IPlugAdapterCore::kBypassId, 1.0};
  ASSERT_TRUE(plug.ProcessHostBlock(Block32(1024, &on, 1)));
  EXPECT_EQ(plug.GetGainReductionDb(0), 0.0);
  EXPECT_EQ(plug.GetGainReductionDb(1), 0.0);
}

// The twin gets the same processed blocks but no bypassed one. Equal output afterwards means the
// detector and smoother histories stood still during bypass.
TEST_F(HostBlocks, BypassLeavesTheGraphWhereItWas) {
  InspectableCompressor twin;
  twin.Initialize();
  twin.SetupProcessing(32, 48000.0, 512);
  ASSERT_TRUE(plug.ProcessHostBlock(Block32(700)));
  const std::vector<float> first = outL;
  ASSERT_TRUE(twin.ProcessHostBlock(Block32(700)));
  EXPECT_EQ(outL, first);

  const ParamChange on{IPlugAdapterCore::kBypassId, 1.0}, off{IPlugAdapterCore::kBypassId, 0.0};
  ASSERT_TRUE(plug.ProcessHostBlock(Block32(700, &on, 1)));
  ASSERT_TRUE(plug.ProcessHostBlock(Block32(700, &off, 1)));
  const std::vector<float> resumed = outL;
  ASSERT_TRUE(twin.ProcessHostBlock(Block32(700)));
  EXPECT_EQ(resumed, outL);  // as if the bypassed block had never happened
}

// 0.37 is no parameter's default, so each one has to move back. The block has no samples: the
// change alone does the work, even at 0.3, below the half that bypass needs.
TEST_F(HostBlocks, PresetChangeResetsEveryParameter) {
  for (int i = 0; i < ParamCount; ++i)
    ASSERT_TRUE(plug.SetNormalized(static_cast<uint32_t>(i), 0.37));
  const ParamChange preset{IPlugAdapterCore::kPresetId, 0.3};
  ASSERT_TRUE(plug.ProcessHostBlock(Block32(0, &preset, 1)));
  EXPECT_EQ(Values(), kDefaults);
  // The ratio inside the graph shows that the reset notified the filters and did not just
  // overwrite stored values.
  EXPECT_EQ(plug.gain_computer_ch1.get_ratio(), 2.0);
}

TEST_F(HostBlocks, AutomationIsDeliveredBeforeTheBlock) {
  const ParamChange changes[] = {
      {ParamThresholdCh1, 0.5}, {ParamRatioCh1, 0.5}, {ParamEnableCh2, 0.2}};
  ASSERT_TRUE(plug.ProcessHostBlock(Block32(512, changes, 3)));
  // The normalized scale is squared: -40 + 40 * 0.5 * 0.5 = -30 dB, not the midpoint of -20.
  EXPECT_EQ(plug.GetParamValue(ParamThresholdCh1), -30.0);
  EXPECT_EQ(plug.gain_computer_ch1.get_ratio(), 25.75);
  EXPECT_EQ(plug.GetParamValue(ParamEnableCh2), 0.0);
  // Channel 2 disabled from this block's first sample on: the right channel is dry.
  EXPECT_EQ(outR, inR);
}

// Widening a float to double loses nothing, so both instances compute from identical input and
// only the narrowing of the output may differ.
TEST_F(HostBlocks, ThirtyTwoAndSixtyFourBitDifferOnlyByTheConversion) {
  InspectableCompressor twin;
  twin.Initialize();
  twin.SetupProcessing(64, 48000.0, 512);
  for (IPlugBase* p : {static_cast<IPlugBase*>(&plug), static_cast<IPlugBase*>(&twin)}) {
    SetParam(*p, ParamThresholdCh1, -24.0);
    SetParam(*p, ParamMiddleSide, 1.0);
  }
  // Three blocks, so that filter history carried from one to the next has to agree too. Each is
  // longer than the 512 samples set up.
  for (int block = 0; block < 3; ++block) {
    ASSERT_TRUE(plug.ProcessHostBlock(Block32(1000)));
    std::vector<double> in64L(inL.begin(), inL.end()), in64R(inR.begin(), inR.end());
    std::vector<double> out64L(1000), out64R(1000);
    const double* in64[2] = {in64L.data(), in64R.data()};
    double* out64[2] = {out64L.data(), out64R.data()};
    HostBlock b64;
    b64.numSamples = 1000;
    b64.doublePrecision = true;
    b64.numInputs = 2;
    b64.in64 = in64;
    b64.numOutputs = 2;
    b64.out64 = out64;
    ASSERT_TRUE(twin.ProcessHostBlock(b64));
    for (size_t i = 0; i < 1000; ++i) {
      ASSERT_EQ(outL[i], static_cast<float>(out64L[i])) << i;
      ASSERT_EQ(outR[i], static_cast<float>(out64R[i])) << i;
    }
  }
}

// 4096 samples are 40 times 100 plus 96. Cutting a long block at the set-up size must carry all
// history across the cuts, since the result has to equal the twin's uncut run exactly.
TEST_F(HostBlocks, BlocksLongerThanTheSetUpMatchOneLongRun) {
  InspectableCompressor twin;
  twin.Initialize();
  twin.SetupProcessing(32, 48000.0, 4096);
  ASSERT_TRUE(plug.SetupProcessing(32, 48000.0, 100));
  ASSERT_TRUE(plug.ProcessHostBlock(Block32(4096)));
  const std::vector<float> pieces = outL;
  ASSERT_TRUE(twin.ProcessHostBlock(Block32(4096)));
  EXPECT_EQ(pieces, outL);
}

}  // namespace
