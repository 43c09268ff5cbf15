// The factory presets as LV2 hosts find and apply them through lilv: listed for the plug-in,
// restored as exactly the table's port values (the host's bypass untouched), and sounding as
// the VST3 module set to the same values.
#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/presets/presets.h>
#include <lv2/urid/urid.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "plugin/FactoryPresets.h"
#include "tests/lv2/Lv2Rig.h"

namespace {

using lv2rig::Audio;
using lv2rig::Settings;

// The host's URID map: each URI its own number.
std::vector<std::string>& Uris() {
  static std::vector<std::string> uris;
  return uris;
}
LV2_URID Map(LV2_URID_Map_Handle, const char* uri) {
  auto& uris = Uris();
  for (size_t i = 0; i < uris.size(); ++i)
    if (uris[i] == uri) return static_cast<LV2_URID>(i + 1);
  uris.emplace_back(uri);
  return static_cast<LV2_URID>(uris.size());
}
LV2_URID_Map gMap = {nullptr, Map};

// Every port value a restore hands the host, by symbol.
void Record(const char* symbol, void* user, const void* value, uint32_t size, uint32_t type) {
  auto& values = *static_cast<std::map<std::string, float>*>(user);
  if (size == sizeof(float) && type == Map(nullptr, LV2_ATOM__Float)) {
    float v;
    std::memcpy(&v, value, sizeof v);
    values[symbol] = v;
  } else {
    values[symbol] = -12345.0f;  // not a float port value
  }
}

std::string PresetUri(const FactoryPreset& p) {
  return lv2host::kPluginUri + "#preset-" + p.id;
}

// The preset's label as a host reads it after loading the preset's resource.
std::string Label(LilvWorld* world, const LilvNode* preset) {
  lilv_world_load_resource(world, preset);
  LilvNode* label = lilv_new_uri(world, LILV_NS_RDFS "label");
  LilvNode* value = lilv_world_get(world, preset, label, nullptr);
  const std::string text = value ? lilv_node_as_string(value) : "";
  lilv_node_free(value);
  lilv_node_free(label);
  return text;
}

std::map<std::string, float> Restored(LilvWorld* world, const FactoryPreset& p) {
  LilvNode* uri = lilv_new_uri(world, PresetUri(p).c_str());
  lilv_world_load_resource(world, uri);
  LilvState* state = lilv_state_new_from_world(world, &gMap, uri);
  lilv_node_free(uri);
  std::map<std::string, float> values;
  if (!state) return values;
  lilv_state_restore(state, nullptr, Record, &values, 0, nullptr);
  lilv_state_free(state);
  return values;
}

TEST(Lv2Presets, EveryPresetIsListedForThePluginWithItsLabel) {
  auto& w = lv2rig::SharedWorld();
  ASSERT_NE(w.plugin, nullptr);
  LilvNode* presetClass = w.Uri(LV2_PRESETS__Preset);
  LilvNodes* related = lilv_plugin_get_related(w.plugin, presetClass);
  std::map<std::string, std::string> found;  // URI: label
  LILV_FOREACH(nodes, i, related) {
    const LilvNode* preset = lilv_nodes_get(related, i);
    found[lilv_node_as_uri(preset)] = Label(w.world, preset);
  }
  lilv_nodes_free(related);
  lilv_node_free(presetClass);
  std::map<std::string, std::string> expected;
  for (const FactoryPreset& p : kFactoryPresets) expected[PresetUri(p)] = p.name;
  EXPECT_EQ(found, expected);
}

TEST(Lv2Presets, RestoreSetsExactlyTheTablesValuesAndLeavesTheBypass) {
  auto& w = lv2rig::SharedWorld();
  ASSERT_NE(w.plugin, nullptr);
  for (const FactoryPreset& p : kFactoryPresets) {
    SCOPED_TRACE(p.name);
    std::map<std::string, float> expected;
    for (int i = 0; i < ParamCount; ++i)
      expected[kParameterTable[static_cast<size_t>(i)].symbol] =
          static_cast<float>(p.values[static_cast<size_t>(i)]);
    EXPECT_EQ(Restored(w.world, p), expected);  // no "enabled" among them

    LilvNode* uri = w.Uri(PresetUri(p).c_str());
    LilvNode* comment = w.Uri(LILV_NS_RDFS "comment");
    LilvNode* text = lilv_world_get(w.world, uri, comment, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(lilv_node_as_string(text), p.description);
    lilv_node_free(text);
    lilv_node_free(comment);
    lilv_node_free(uri);
  }
}

TEST(Lv2Presets, RestoredPresetSoundsAsTheVst3ModuleWithTheSameValues) {
  auto& w = lv2rig::SharedWorld();
  ASSERT_NE(w.plugin, nullptr);
  const Audio& signal = lv2rig::TestSignal();
  for (const FactoryPreset& p : kFactoryPresets) {
    SCOPED_TRACE(p.name);
    const std::map<std::string, float> restored = Restored(w.world, p);
    // The restored values land on the ports of a running instance, as a host applies them.
    lv2rig::Instance inst;
    inst.Apply(lv2rig::DefaultSettings());
    for (int i = 0; i < ParamCount; ++i) {
      const auto at = restored.find(kParameterTable[static_cast<size_t>(i)].symbol);
      ASSERT_NE(at, restored.end());
      inst.Control(lv2host::PortForParam(i)) = at->second;
    }
    Audio lv2(signal.frames());
    for (int offset = 0; offset < signal.frames(); offset += 512)
      inst.Run(signal, lv2, offset, std::min(512, signal.frames() - offset));

    Settings table;
    for (int i = 0; i < ParamCount; ++i)
      table.values[static_cast<size_t>(i)] = static_cast<float>(p.values[static_cast<size_t>(i)]);
    const Audio vst3 = lv2rig::ProcessVst3(table, signal, 512);
    ASSERT_EQ(lv2.ch, vst3.ch);
  }
}

}  // namespace
