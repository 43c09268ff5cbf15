// The factory presets as CLAP hosts index and load them: the preset-discovery factory's one
// provider lists every preset with its metadata, and the preset-load extension applies one by its
// load key, sounding as the VST3 module set to the same values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ClapRig.h"
#include "plugin/FactoryPresets.h"

namespace {

using claprig::Audio;
using claprig::Instance;

// Plays the part of a CLAP host that indexes the factory presets and loads them. An Indexer
// receives the locations that the provider declares in init, and a Receiver then collects the
// presets from get_metadata; both write into an Indexed, which the tests compare with
// kFactoryPresets. The load tests go through the plug-in's preset-load extension, look at what the
// test host was told, and compare the sound with a VST3 instance given the same values as a state.
// CLAP's callbacks are plain function pointers, so they find their results through the data
// pointer in each struct.
constexpr char kPluginId[] = "com.veltrane.ortelstereocompressor";

const clap::preset_discovery_factory* Factory() {
  const auto* entry = claprig::SharedModule().entry;
  // get_factory returns an untyped pointer, and a null passes through the cast unchanged, so the
  // caller has to check the result before using it.
  return static_cast<const clap::preset_discovery_factory*>(
      entry->get_factory(clap::kPresetDiscoveryFactoryId));
}

// What a provider told the indexing host.
struct Indexed {
  struct Location {
    std::uint32_t flags, kind;
    std::string name;
    // Only whether a path was given is kept. A preset inside the plug-in has none, so null is the
    // right answer there and not an error.
    bool hasPath;
  };
  std::vector<Location> locations;
  struct Preset {
    std::string name, key, description;
    std::vector<std::string> pluginIds, creators;
    std::uint32_t flags = 0;
  };
  // The newest preset is last, and the metadata calls that follow a begin_preset are written to
  // that one.
  std::vector<Preset> presets;
  std::vector<std::string> errors;
};

struct Indexer {
  Indexed seen;
  clap::preset_discovery_indexer indexer{};
  Indexer() {
    indexer.clap_version = clap::kVersion;
    indexer.name = "ortel-clap-test";
    indexer.vendor = "Veltrane";
    indexer.url = "";
    indexer.version_text = "1";
    // The callbacks write to this object's own member through the pointer, so an Indexer has to
    // stay where it was built. A copy would still write into the original.
    indexer.indexer_data = &seen;
    indexer.declare_filetype = [](const clap::preset_discovery_indexer*,
                                  const clap::preset_discovery_filetype*) { return true; };
    indexer.declare_location = [](const clap::preset_discovery_indexer* i,
                                  const clap::preset_discovery_location* l) {
      static_cast<Indexed*>(i->indexer_data)
          ->locations.push_back(
              {l->flags, l->kind, l->name ? l->name : "", l->location != nullptr});
      return true;
    };
    indexer.declare_soundpack = [](const clap::preset_discovery_indexer*,
                                   const clap::preset_discovery_soundpack*) { return true; };
    indexer.get_extension = [](const clap::preset_discovery_indexer*, const char*) -> const void* {
      return nullptr;
    };
  }
};

Indexed& Of(const clap::preset_discovery_metadata_receiver* r) {
  return *static_cast<Indexed*>(r->receiver_data);
}
Indexed::Preset& Current(const clap::preset_discovery_metadata_receiver* r) {
  // Needs at least one accepted preset, since back() on an empty list is undefined. It relies on
  // the provider calling begin_preset before any metadata.
  return Of(r).presets.back();
}

// A receiver that takes `limit` presets and records their metadata.
struct Receiver {
  // Has to stay the first member. begin_preset casts the pointer it is given back to the whole
  // Receiver to reach mLimit, which works only while both share one address.
  clap::preset_discovery_metadata_receiver receiver{};
  Receiver(Indexed& into, std::size_t limit = SIZE_MAX) : mLimit(limit) {
    receiver.receiver_data = &into;
    receiver.on_error = [](const clap::preset_discovery_metadata_receiver* r, std::int32_t,
                           const char* msg) { Of(r).errors.emplace_back(msg); };
    receiver.begin_preset = [](const clap::preset_discovery_metadata_receiver* r, const char* name,
                               const char* key) {
      auto& self = *reinterpret_cast<const Receiver*>(r);
      // Returning false tells the provider to stop. The count covers everything already in the
      // shared Indexed, not just what this receiver added.
      if (Of(r).presets.size() >= self.mLimit) return false;
      Of(r).presets.push_back({name, key ? key : "", "", {}, {}, 0});
      return true;
    };
    receiver.add_plugin_id = [](const clap::preset_discovery_metadata_receiver* r,
                                const clap::universal_plugin_id* id) {
      // Joins the two parts into one string, as in "clap:" followed by the plug-in's id, so the
      // test can compare both at once.
      Current(r).pluginIds.push_back(std::string(id->abi) + ":" + id->id);
    };
    receiver.set_soundpack_id = [](const clap::preset_discovery_metadata_receiver*, const char*) {};
    receiver.set_flags = [](const clap::preset_discovery_metadata_receiver* r, std::uint32_t f) {
      Current(r).flags = f;
    };
    receiver.add_creator = [](const clap::preset_discovery_metadata_receiver* r, const char* c) {
      Current(r).creators.emplace_back(c);
    };
    receiver.set_description = [](const clap::preset_discovery_metadata_receiver* r,
                                  const char* d) { Current(r).description = d; };
    receiver.set_timestamps = [](const clap::preset_discovery_metadata_receiver*, clap::timestamp,
                                 clap::timestamp) {};
    receiver.add_feature = [](const clap::preset_discovery_metadata_receiver*, const char*) {};
    receiver.add_extra_info = [](const clap::preset_discovery_metadata_receiver*, const char*,
                                 const char*) {};
  }
  std::size_t mLimit;
};

TEST(ClapPresetDiscovery, OneProviderListsEveryPresetWithItsMetadata) {
  const auto* f = Factory();
  ASSERT_NE(f, nullptr);
  // The older draft id has to lead to the very same factory object, so hosts that know only that
  // id find the presets too.
  EXPECT_EQ(claprig::SharedModule().entry->get_factory(clap::kPresetDiscoveryFactoryIdCompat), f);
  ASSERT_EQ(f->count(f), 1u);
  const auto* d = f->get_descriptor(f, 0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(f->get_descriptor(f, 1), nullptr);
  EXPECT_STREQ(d->vendor, "Veltrane");

  Indexer host;
  EXPECT_EQ(f->create(f, &host.indexer, "com.veltrane.other"), nullptr);
  EXPECT_EQ(f->create(f, nullptr, d->provider_id), nullptr);
  const auto* provider = f->create(f, &host.indexer, d->provider_id);
  ASSERT_NE(provider, nullptr);
  EXPECT_EQ(provider->desc, d);
  // The provider declares its locations during init, so this comes before the checks on them and
  // before any metadata is asked for.
  ASSERT_TRUE(provider->init(provider));
  // One location, the plug-in itself: no path.
  ASSERT_EQ(host.seen.locations.size(), 1u);
  EXPECT_EQ(host.seen.locations[0].kind, clap::kPresetLocationPlugin);
  EXPECT_FALSE(host.seen.locations[0].hasPath);
  EXPECT_EQ(host.seen.locations[0].flags, clap::kPresetIsFactoryContent);

  Receiver all(host.seen);
  ASSERT_TRUE(
      provider->get_metadata(provider, clap::kPresetLocationPlugin, nullptr, &all.receiver));
  // Stops the test on a wrong count, because the loop below uses one index for both lists and also
  // fixes their order.
  ASSERT_EQ(host.seen.presets.size(), kFactoryPresets.size());
  for (std::size_t i = 0; i < kFactoryPresets.size(); ++i) {
    const Indexed::Preset& p = host.seen.presets[i];
    SCOPED_TRACE(p.name);
    EXPECT_EQ(p.name, kFactoryPresets[i].name);
    EXPECT_EQ(p.key, kFactoryPresets[i].id);
    EXPECT_EQ(p.description, kFactoryPresets[i].description);
    EXPECT_EQ(p.pluginIds, std::vector<std::string>{std::string("clap:") + kPluginId});
    EXPECT_EQ(p.creators, std::vector<std::string>{"Veltrane"});
    EXPECT_EQ(p.flags, clap::kPresetIsFactoryContent);
  }
  EXPECT_TRUE(host.seen.errors.empty());

  // A host that wants no more presets is given no more; other locations are not ours.
  Indexed few;
  // The third begin_preset is refused, which ends the listing early. That is the host's choice and
  // no failure, so get_metadata still returns true.
  Receiver two(few, 2);
  EXPECT_TRUE(
      provider->get_metadata(provider, clap::kPresetLocationPlugin, nullptr, &two.receiver));
  EXPECT_EQ(few.presets.size(), 2u);
  Indexed none;
  Receiver file(none);
  EXPECT_FALSE(provider->get_metadata(provider, clap::kPresetLocationFile, "presets/x.vstpreset",
                                      &file.receiver));
  EXPECT_TRUE(none.presets.empty());
  // The provider belongs to whoever created it, and it is given back through its own destroy.
  provider->destroy(provider);
}

// The VST3 module with the preset's values in its state, on the same signal.
Audio<float> RunVst3(const FactoryPreset& preset, const Audio<float>& signal) {
  rig::Instance vst3;
  EXPECT_EQ(vst3.Setup(32, 48000.0, 512), vst3::kResultOk);
  // The preset reaches the VST3 module as a complete state, loaded before activation, just as the
  // CLAP side loads its preset before activating.
  EXPECT_EQ(vst3.LoadState(PresetState(preset)), vst3::kResultOk);
  EXPECT_EQ(vst3.component().setActive(1), vst3::kResultOk);
  EXPECT_EQ(vst3.processor().setProcessing(1), vst3::kResultOk);
  Audio<float> in = signal, out(signal.frames());
  // 12000 frames make 23 full blocks and a last one of 224.
  for (int offset = 0; offset < signal.frames(); offset += 512)
    EXPECT_EQ(rig::Process<float>(vst3.processor(), &in, &out, offset,
                                  std::min(512, signal.frames() - offset)),
              vst3::kResultOk);
  vst3.processor().setProcessing(0);
  vst3.component().setActive(0);
  return out;
}

TEST(ClapPresetLoad, EachPresetSetsTheTablesValuesAndSoundsAsTheVst3Module) {
  const Audio<float> signal = rig::TestSignal<float>(12000);
  for (const FactoryPreset& preset : kFactoryPresets) {
    SCOPED_TRACE(preset.name);
    claprig::Host host;
    // A new instance for each preset, so no value or gain can carry over from the one before.
    Instance inst(host);
    const auto* load = inst.Ext<clap::plugin_preset_load>(clap::kExtPresetLoad);
    ASSERT_NE(load, nullptr);
    ASSERT_TRUE(load->from_location(inst.plugin, clap::kPresetLocationPlugin, nullptr, preset.id));
    // The whole lists are compared: one report with the preset's key and one request to rescan the
    // values. A second notice would fail as well as a missing one.
    EXPECT_EQ(host.presetReports, std::vector<std::string>{std::string("loaded ") + preset.id});
    EXPECT_EQ(host.rescans, std::vector<std::uint32_t>{clap::kParamRescanValues});
    for (int i = 0; i < ParamCount; ++i)
      EXPECT_EQ(inst.Value(static_cast<clap::id>(i)), preset.values[static_cast<std::size_t>(i)])
          << kParameterTable[static_cast<std::size_t>(i)].name;

    ASSERT_TRUE(inst.Activate(48000.0, 512));
    ASSERT_TRUE(inst.Start());
    Audio<float> in = signal, out(signal.frames());
    for (int offset = 0; offset < signal.frames(); offset += 512)
      ASSERT_EQ(
          claprig::Process<float>(inst, &in, &out, offset, std::min(512, signal.frames() - offset)),
          clap::kProcessContinue);
    ASSERT_EQ(out.ch, RunVst3(preset, signal).ch);
  }
}

TEST(ClapPresetLoad, KeepsTheBypassAndWorksForAHostWithoutTheExtension) {
  claprig::Host host;
  host.offerPresetLoad = false;
  Instance inst(host);
  std::vector<std::uint8_t> bypassed = inst.Save();
  // Byte 136 is the first one after the 17 values of 8 bytes and switches the bypass on. A preset
  // holds only the table's parameters, so the bypass has to survive loading it.
  bypassed[136] = 1;
  ASSERT_TRUE(inst.Load(bypassed));
  const auto* load = inst.Ext<clap::plugin_preset_load>(clap::kExtPresetLoad);
  ASSERT_TRUE(load->from_location(inst.plugin, clap::kPresetLocationPlugin, nullptr, "bass_tamer"));
  EXPECT_EQ(inst.Value(claprig::kBypass), 1.0);
  // Shows that the preset really was applied, although this host offers nothing to report the
  // success to.
  EXPECT_EQ(inst.Value(ParamRatioCh1), 5.0);
  EXPECT_TRUE(host.presetReports.empty());
}

TEST(ClapPresetLoad, AnUnknownKeyOrAnotherLocationFailsAndTellsTheHost) {
  struct Case {
    std::uint32_t kind;
    const char* location;
    const char* key;
  };
  // The first three cases fail by their key. The last two use a valid key, so only the location
  // can be the reason: a file in one, a path given for the plug-in's own presets in the other.
  const Case cases[] = {{clap::kPresetLocationPlugin, nullptr, "loud"},
                        {clap::kPresetLocationPlugin, nullptr, "Bass tamer"},  // a name, not a key
                        {clap::kPresetLocationPlugin, nullptr, nullptr},
                        {clap::kPresetLocationFile, "presets/bass_tamer", "bass_tamer"},
                        {clap::kPresetLocationPlugin, "elsewhere", "bass_tamer"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key ? c.key : "(null)");
    claprig::Host host;
    Instance inst(host);
    const std::vector<std::uint8_t> before = inst.Save();
    const auto* load = inst.Ext<clap::plugin_preset_load>(clap::kExtPresetLoad);
    EXPECT_FALSE(load->from_location(inst.plugin, c.kind, c.location, c.key));
    ASSERT_EQ(host.presetReports.size(), 1u);
    // rfind with position 0 looks for the text at the very start only, so 0 means the message
    // begins with it. For the key "loud" that is "error loud: "; the wording after it is left
    // open.
    EXPECT_EQ(
        host.presetReports[0].rfind(std::string("error ") + (c.key ? c.key : "(null)") + ": ", 0),
        0u)
        << host.presetReports[0];
    // A failed load has changed no values, so the host must not be asked to read them again.
    EXPECT_TRUE(host.rescans.empty());
    EXPECT_EQ(inst.Save(), before);
  }
}

}  // namespace
