/*
 * Checks how IPlugVST3 presents a plug-in core to a VST3 host: the exported parameter list, id
 * translation, processing setup and preset names. Each test builds a ProbePlug and wraps it in an
 * IPlugVST3. Calls go in through the wrapper, and results are read from its answers or from the
 * plug's own state. The plug is declared first so that it outlives the wrapper working on it.
 */
#include "host/vst3/IPlugVST3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/framework/ProbePlug.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(Vst3Parameters, ExportsPresetAndBypassAheadOfThePlugInParameters) {
  ProbePlug plug;
  IPlugVST3 vst3(plug);
  // Preset and bypass plus ProbePlug's three parameters; without presets the preset entry goes and
  // bypass moves up to index 0.
  ASSERT_EQ(vst3.ExportedParameterCount(), 5);
  const ExportedParameter* preset = vst3.ExportedParameterAt(0);
  const ExportedParameter* bypass = vst3.ExportedParameterAt(1);
  EXPECT_EQ(preset->id, kPresetParamId);
  // One preset still gives a step count of 1, not 0.
  EXPECT_EQ(preset->stepCount, 1);
  EXPECT_EQ(preset->flags, 32768);
  EXPECT_EQ(bypass->id, kBypassParamId);
  EXPECT_EQ(bypass->flags, 65545);
  EXPECT_EQ(bypass->listTexts, (std::vector<std::string>{"off", "on"}));
  EXPECT_EQ(vst3.ExportedParameterAt(2)->listTexts, (std::vector<std::string>{"off", "on"}));
  EXPECT_EQ(vst3.ExportedParameterAt(3)->units, "dB");
  // Level runs from -40 to 0 with shape 2, so its default of -10 lies 30/40 along the range and
  // normalizes to the square root, about 0.866.
  EXPECT_EQ(vst3.ExportedParameterAt(3)->defaultNormalized, std::sqrt(30.0 / 40.0));
  EXPECT_EQ(vst3.ExportedParameterAt(5), nullptr);
  EXPECT_EQ(vst3.ExportedParameterAt(-1), nullptr);

  ProbePlug noPresets(0);
  IPlugVST3 noPresetsVst3(noPresets);
  ASSERT_EQ(noPresetsVst3.ExportedParameterCount(), 4);
  EXPECT_EQ(noPresetsVst3.ExportedParameterAt(0)->id, kBypassParamId);
}

TEST(Vst3Parameters, InitializingAgainAddsNothingToTheList) {
  ProbePlug plug;
  IPlugVST3 vst3(plug);
  EXPECT_TRUE(vst3.Initialize());
  EXPECT_FALSE(vst3.Initialize());
  EXPECT_EQ(vst3.ExportedParameterCount(), 5);
  EXPECT_EQ(plug.changes, (std::vector<int>{0, 1, 2, 0, 1, 2}));  // preset 0 restored each time
}

// The VST3 ids reach the core's bypass and preset; the core's own ids are no VST3 parameter.
TEST(Vst3Parameters, IdsAreTranslatedForTheCore) {
  ProbePlug plug(2);
  IPlugVST3 vst3(plug);
  ASSERT_TRUE(vst3.SetNormalized(kBypassParamId, 1.0));
  EXPECT_TRUE(plug.IsBypassed());
  EXPECT_EQ(vst3.GetNormalized(kBypassParamId), 1.0);
  std::string text;
  ASSERT_TRUE(vst3.NormalizedToText(kBypassParamId, 1.0, text));
  EXPECT_EQ(text, "on");
  ASSERT_TRUE(vst3.NormalizedToText(1, 0.5, text));
  EXPECT_EQ(text, "-30.0");
  // The shape works the other way here: 0.5 squared is 0.25, and 0.25 * 40 - 40 = -30.
  EXPECT_EQ(vst3.NormalizedToPlain(1, 0.5), -30.0);

  for (const uint32_t coreOnly : {IPlugAdapterCore::kBypassId, IPlugAdapterCore::kPresetId}) {
    uint32_t id = 0;
    EXPECT_FALSE(IPlugVST3::CoreId(coreOnly, id)) << coreOnly;
    EXPECT_FALSE(vst3.SetNormalized(coreOnly, 0.0)) << coreOnly;
    EXPECT_FALSE(vst3.NormalizedToText(coreOnly, 1.0, text)) << coreOnly;
    EXPECT_EQ(vst3.GetNormalized(coreOnly), 0.0) << coreOnly;
    // An unknown id hands the plain value back unchanged, while GetNormalized answers 0.
    EXPECT_EQ(vst3.PlainToNormalized(coreOnly, 0.3), 0.3) << coreOnly;
  }
  // Bypass was switched on above, so the refused writes of 0.0 must not have reached it.
  EXPECT_TRUE(plug.IsBypassed());

  uint32_t id = 0;
  ASSERT_TRUE(IPlugVST3::CoreId(kPresetParamId, id));
  EXPECT_EQ(id, IPlugAdapterCore::kPresetId);
  ASSERT_TRUE(IPlugVST3::CoreId(2, id));
  EXPECT_EQ(id, 2u);
}

TEST(Vst3Parameters, SetupKeepsTheProcessModeBesideTheCoresSetup) {
  ProbePlug plug;
  IPlugVST3 vst3(plug);
  ASSERT_TRUE(vst3.SetupProcessing(64, 48000.0, 256, 2));
  EXPECT_EQ(vst3.ProcessMode(), 2);
  EXPECT_EQ(plug.GetProcessSetup().sampleSizeBits, 64);
  EXPECT_FALSE(vst3.SetupProcessing(16, 44100.0, 256, 1));  // refused: nothing kept
  EXPECT_EQ(vst3.ProcessMode(), 2);
  EXPECT_EQ(plug.GetSampleRate(), 48000.0);
}

// Two presets: the stored default "-" and an empty slot; the index is the processing call's.
TEST(Vst3Parameters, PresetReadsAsThePresetsName) {
  ProbePlug plug(2);
  IPlugVST3 vst3(plug);
  // The results fit floor(n * 2) held to 0..1: 0.49 gives 0, 0.5 gives 1, and 1.0 gives 2, which
  // is cut to 1.
  const struct {
    double n;
    const char* name;
  } cases[] = {{0.0, "-"},     {0.49, "-"}, {0.5, "empty"},
               {1.0, "empty"}, {-3.0, "-"}, {9.0, "empty"}};
  for (const auto& c : cases) {
    std::string text;
    ASSERT_TRUE(vst3.NormalizedToText(kPresetParamId, c.n, text)) << c.n;
    EXPECT_EQ(text, c.name) << c.n;
  }
  double n = -1;
  ASSERT_TRUE(vst3.TextToNormalized(kPresetParamId, "empty", n));
  // Index 1 of 2 comes back as 1/2, the lowest value that reads as that preset.
  EXPECT_EQ(n, 0.5);
  ASSERT_TRUE(vst3.TextToNormalized(kPresetParamId, "-", n));
  EXPECT_EQ(n, 0.0);
  EXPECT_FALSE(vst3.TextToNormalized(kPresetParamId, "Init", n));
  std::string text;
  // NaN is refused, whereas out-of-range numbers are clamped.
  EXPECT_FALSE(vst3.NormalizedToText(kPresetParamId, kNaN, text));
  ProbePlug noPresets(0);
  IPlugVST3 noPresetsVst3(noPresets);
  EXPECT_FALSE(noPresetsVst3.NormalizedToText(kPresetParamId, 0.0, text));
  EXPECT_FALSE(noPresetsVst3.TextToNormalized(kPresetParamId, "-", n));
}

}  // namespace
