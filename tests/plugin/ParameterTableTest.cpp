/*
 * Checks the parameter definitions and fixed plug-in properties against values written out here by
 * hand. Every row of the expected table becomes its own test, which reads one parameter from a
 * newly constructed plug-in and compares its range, mapping and text. Two further tests cover the
 * port symbols, read straight from the definition table, and the configuration that hosts use to
 * identify the plug-in. None of them initializes the plug-in or processes audio, so what they see
 * is the state left by the constructor.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <ostream>
#include <set>
#include <string>

#include "plugin/OrtelStereoCompressor.h"
#include "plugin/PluginConfig.h"

namespace {

// One parameter as it should be defined, together with results that follow from the definition, so
// that the mapping is tested and not just the stored numbers.
struct Expected {
  int index;
  const char* name;
  bool isSwitch;
  double defaultValue, minValue, maxValue, step;
  const char* label;
  // Exponent of the curve from normalized to plain value: min + (max - min) * n^shape. 1 is
  // linear; 2 gives finer control near the minimum.
  double shape;
  int decimals;
  // The inverse of the curve at the default. For a softness of -2 in -4 to 0 that is sqrt(2 / 4) =
  // 0.7071.
  double normalizedDefault;
  // The curve at 0.5. For a range of 1 to 100 with shape 2 this is 1 + 99 * 0.25 = 25.75, which
  // also shows that the value is not rounded to the step.
  double valueAtHalf;
  const char* defaultText;
};

// Names the row in failure messages; googletest looks it up in the namespace of Expected.
void PrintTo(const Expected& e, std::ostream* os) {
  *os << e.index << " " << e.name;
}

// clang-format off
const Expected kExpected[] = {
  {0,  "Middle/Side processing", true,  0,  0,   1,   1,    "",   1, 0, 0,                   1,     "off"},
  {1,  "Link channels",          true,  0,  0,   1,   1,    "",   1, 0, 0,                   1,     "off"},
  {2,  "Enable Channel 1",       true,  1,  0,   1,   1,    "",   1, 0, 1,                   1,     "on"},
  {3,  "Enable Channel 2",       true,  1,  0,   1,   1,    "",   1, 0, 1,                   1,     "on"},
  {4,  "Attack ch1",             false, 10, 1,   100, 0.1,  "ms", 2, 1, 0.30151134457776363, 25.75, "10.0"},
  {5,  "Release ch1",            false, 10, 1,   100, 0.1,  "ms", 2, 1, 0.30151134457776363, 25.75, "10.0"},
  {6,  "Threshold ch1",          false, 0,  -40, 0,   0.1,  "dB", 2, 1, 1,                   -30,   "0.0"},
  {7,  "Ratio ch1",              false, 2,  1,   100, 1,    "-",  2, 0, 0.10050378152592121, 25.75, "2"},
  {8,  "Softness ch1",           false, -2, -4,  0,   0.1,  "-",  2, 1, 0.7071067811865476,  -3,    "-2.0"},
  {9,  "Makeup Gain ch1",        false, 0,  0,   40,  0.1,  "-",  2, 1, 0,                   10,    "0.0"},
  {10, "Attack ch2",             false, 10, 1,   100, 0.1,  "ms", 2, 1, 0.30151134457776363, 25.75, "10.0"},
  {11, "Release ch2",            false, 10, 1,   100, 0.1,  "ms", 2, 1, 0.30151134457776363, 25.75, "10.0"},
  {12, "Threshold ch2",          false, 0,  -40, 0,   0.1,  "dB", 2, 1, 1,                   -30,   "0.0"},
  {13, "Ratio ch2",              false, 2,  1,   100, 1,    "-",  2, 0, 0.10050378152592121, 25.75, "2"},
  {14, "Softness ch2",           false, -2, -4,  0,   0.1,  "-",  2, 1, 0.7071067811865476,  -3,    "-2.0"},
  {15, "Makeup Gain ch2",        false, 0,  0,   40,  0.1,  "-",  2, 1, 0,                   10,    "0.0"},
  {16, "Dry/Wet",                false, 1,  0,   1,   0.01, "-",  1, 2, 1,                   0.5,   "1.00"},
};
// clang-format on

class ParameterTable : public ::testing::TestWithParam<Expected> {
protected:
  // Built anew for each row, so no test sees values changed by another.
  OrtelStereoCompressor plug;
};

TEST_P(ParameterTable, DefinitionMatches) {
  const Expected& e = GetParam();
  const IParam* p = plug.GetParam(e.index);
  // Stops the test here if the index is unknown, since every later line dereferences the pointer.
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p->GetName(), e.name);
  EXPECT_EQ(p->GetKind(), e.isSwitch ? IParam::Kind::Switch : IParam::Kind::Continuous);
  EXPECT_EQ(p->GetDefault(), e.defaultValue);
  EXPECT_EQ(p->Value(), e.defaultValue);
  EXPECT_EQ(plug.GetParamValue(e.index), e.defaultValue);
  EXPECT_EQ(p->GetMin(), e.minValue);
  EXPECT_EQ(p->GetMax(), e.maxValue);
  EXPECT_EQ(p->GetStep(), e.step);
  EXPECT_STREQ(p->GetLabel(), e.label);
  EXPECT_EQ(p->GetShape(), e.shape);
  EXPECT_EQ(p->GetPrecision(), e.decimals);
  // Exact comparison: the expected digits identify one double, so even a change in the order of
  // the arithmetic could fail here.
  EXPECT_EQ(p->GetNormalized(), e.normalizedDefault);
  EXPECT_EQ(p->FromNormalized(0.5), e.valueAtHalf);
  EXPECT_EQ(p->GetDisplayText(), e.defaultText);
  if (e.isSwitch) {
    // With valueAtHalf = 1 this fixes the switching point: 0.49 is off, 0.5 is on.
    EXPECT_EQ(p->FromNormalized(0.49), 0.0);
    EXPECT_STREQ(p->GetDisplayTextAtIndex(0), "off");
    EXPECT_STREQ(p->GetDisplayTextAtIndex(1), "on");
  }
}

INSTANTIATE_TEST_SUITE_P(AllSeventeen, ParameterTable, ::testing::ValuesIn(kExpected));

// LV2 port symbols: a letter or '_' first, then letters, digits and '_'; one port each.
TEST(ParameterSymbols, AreLv2SymbolsAndUnique) {
  std::set<std::string> seen;
  for (const ParameterDefinition& def : kParameterTable) {
    const std::string symbol = def.symbol;
    SCOPED_TRACE(symbol);
    // Must hold before the first character is examined.
    ASSERT_FALSE(symbol.empty());
    // The cast matters because the character functions are undefined for negative values, which a
    // plain char can hold.
    EXPECT_FALSE(std::isdigit(static_cast<unsigned char>(symbol[0])));
    for (char c : symbol) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '_');
    // insert reports false for a symbol already seen, which is how a duplicate is caught.
    EXPECT_TRUE(seen.insert(symbol).second);
  }
}

TEST(PluginConfiguration, SeventeenParametersOnePresetStereoNoLatency) {
  OrtelStereoCompressor plug;
  EXPECT_EQ(plug.NParams(), 17);
  ASSERT_EQ(plug.NPresets(), 1);
  EXPECT_STREQ(plug.GetPresetName(0), "-");
  EXPECT_EQ(plug.NInChannels(), 2);
  EXPECT_EQ(plug.NOutChannels(), 2);
  EXPECT_TRUE(plug.LegalIO(2, 2));
  EXPECT_FALSE(plug.LegalIO(1, 1));
  EXPECT_FALSE(plug.LegalIO(1, 2));
  EXPECT_EQ(plug.GetLatency(), 0);
  // The rate before any host has set one.
  EXPECT_EQ(plug.GetSampleRate(), 44100.0);
  EXPECT_STREQ(plug.Config().mfrName, "Veltrane");
  EXPECT_STREQ(plug.Config().effectName, "OrtelStereoCompressor");
  EXPECT_EQ(plug.Config().mfrID, 0x56657861u);     // "Vexa"
  EXPECT_EQ(plug.Config().uniqueID, 0x6B6F6F32u);  // "koo2"
  // Squared, this is one half, so a sum and difference scaled by it twice give back the original
  // pair: (L + R) / 2 + (L - R) / 2 = L.
  EXPECT_EQ(OrtelStereoCompressor::kMiddleSideVolume, std::sqrt(0.5));
  // Hosts recognise a plug-in in saved projects by its class id, so these bytes must not change.
  // The last eight repeat the manufacturer and plug-in codes checked above.
  const uint8_t classId[16] = {0x0D, 0xE7, 0xAE, 0xF2, 0xDE, 0x00, 0x4E, 0x4F,
                               'V',  'e',  'x',  'a',  'k',  'o',  'o',  '2'};
  EXPECT_EQ(std::memcmp(PluginConfig::kClassId, classId, 16), 0);
}

}  // namespace
