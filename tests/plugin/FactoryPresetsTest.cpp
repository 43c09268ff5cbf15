// The factory presets' table: values the parameters can hold, and each preset doing something.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "plugin/FactoryPresets.h"
#include "tests/plugin/PluginHarness.h"
#include "tools/make-test-signal/TestSignal.h"

namespace {

TEST(FactoryPresets, EveryValueIsOneItsParameterCanHold) {
  for (const FactoryPreset& p : kFactoryPresets) {
    for (int i = 0; i < ParamCount; ++i) {
      const ParameterDefinition& d = kParameterTable[static_cast<size_t>(i)];
      const double v = p.values[static_cast<size_t>(i)];
      EXPECT_GE(v, d.minValue) << p.name << ": " << d.name;
      EXPECT_LE(v, d.maxValue) << p.name << ": " << d.name;
      if (d.isSwitch) {
        EXPECT_TRUE(v == 0 || v == 1) << p.name << ": " << d.name;
      }
      // LV2 carries values as floats: a value that is not one would differ between formats.
      EXPECT_EQ(static_cast<double>(static_cast<float>(v)), v) << p.name << ": " << d.name;
      // The host shows the ratio without decimals: a fractional one would be shown wrongly.
      if (i == ParamRatioCh1 || i == ParamRatioCh2) {
        EXPECT_EQ(v, std::floor(v)) << p.name << ": " << d.name;
      }
    }
  }
}

TEST(FactoryPresets, NamesIdsAndDescriptionsAreUniqueAndFitHostFields) {
  std::set<std::string> names, ids;
  for (const FactoryPreset& p : kFactoryPresets) {
    EXPECT_TRUE(names.insert(p.name).second) << p.name;
    EXPECT_TRUE(ids.insert(p.id).second) << p.id;
    const std::string name = p.name, id = p.id, description = p.description;
    // The name is a file name on both systems and a VST3 String128.
    EXPECT_LT(name.size(), 64u) << name;
    EXPECT_EQ(name.find_first_of("/\\:*?\"<>|"), std::string::npos) << name;
    // The id ends an LV2 URI and is a CLAP load key: plain characters only.
    EXPECT_EQ(id.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_"), std::string::npos)
        << id;
    EXPECT_FALSE(description.empty()) << name;
    EXPECT_EQ(description.find_first_of("\"\\\n"), std::string::npos) << name;
  }
  EXPECT_GE(kFactoryPresets.size(), 8u);
  EXPECT_LE(kFactoryPresets.size(), 12u);
  EXPECT_EQ(FindFactoryPreset("vocal LEVELLER"), &kFactoryPresets[1]);
  EXPECT_EQ(FindFactoryPreset("Vocal"), nullptr);
}

TEST(FactoryPresets, DefaultRowHoldsTheParameterDefaults) {
  const FactoryPreset* d = FindFactoryPreset("Default");
  ASSERT_NE(d, nullptr);
  for (int i = 0; i < ParamCount; ++i)
    EXPECT_EQ(d->values[static_cast<size_t>(i)],
              kParameterTable[static_cast<size_t>(i)].defaultValue)
        << kParameterTable[static_cast<size_t>(i)].name;
}

TEST(FactoryPresets, StateHoldsTheValuesAsTheFrameworkWritesThem) {
  for (const FactoryPreset& p : kFactoryPresets) {
    OrtelStereoCompressor plug;
    plug.Initialize();
    for (int i = 0; i < ParamCount; ++i) SetParam(plug, i, p.values[static_cast<size_t>(i)]);
    ByteChunk chunk;
    ASSERT_TRUE(plug.SerializeParams(chunk));
    std::vector<uint8_t> expected(chunk.Data(), chunk.Data() + chunk.Size());
    expected.insert(expected.end(), 4, 0);  // bypass off
    EXPECT_EQ(PresetState(p), expected) << p.name;
  }
}

// Per 10 ms of the standard test signal, each channel's deepest gain reduction in dB.
std::vector<double> ReductionOverTheTestSignal(const FactoryPreset& p) {
  OrtelStereoCompressor plug;
  plug.Initialize();
  plug.SetSampleRate(testsignal::kRate);
  plug.OnReset();
  for (int i = 0; i < ParamCount; ++i) SetParam(plug, i, p.values[static_cast<size_t>(i)]);
  const std::vector<float> frames = testsignal::Frames();
  StereoSignal in;
  for (size_t i = 0; i < frames.size(); i += 2) {
    in.left.push_back(frames[i]);
    in.right.push_back(frames[i + 1]);
  }
  constexpr int kBlock = testsignal::kRate / 100;
  std::vector<double> reduction;
  for (int64_t at = 0; at + kBlock <= testsignal::kFrames; at += kBlock) {
    RunBlock(plug, in, at, kBlock);
    reduction.push_back(plug.GetGainReductionDb(0));
    reduction.push_back(plug.GetGainReductionDb(1));
  }
  return reduction;
}

TEST(FactoryPresets, EveryPresetReducesTheTestSignalOtherwiseThanTheDefault) {
  const std::vector<double> byDefault = ReductionOverTheTestSignal(*FindFactoryPreset("Default"));
  for (const FactoryPreset& p : kFactoryPresets) {
    if (std::string(p.id) == "default") continue;
    const std::vector<double> reduction = ReductionOverTheTestSignal(p);
    ASSERT_EQ(reduction.size(), byDefault.size());
    double largest = 0;
    for (size_t i = 0; i < reduction.size(); ++i)
      largest = std::max(largest, std::fabs(reduction[i] - byDefault[i]));
    EXPECT_GT(largest, 1.0) << p.name << " reduces the test signal as the default does";
  }
}

}  // namespace
