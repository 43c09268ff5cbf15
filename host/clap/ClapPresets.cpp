/*
 * Lets a CLAP host list the factory presets without creating a plug-in instance. The host takes
 * the factory, reads its descriptor and calls Create, which allocates a Provider bound to that
 * host's indexer; init then declares the location, and the metadata call feeds the preset table to
 * the host's receiver. Each row's id goes out as the load key, which ClapPlugin::LoadPreset later
 * looks up in the same table. The factory and descriptor are constants, so the state made per
 * request is the Provider, alive from Create until its destroy call.
 */
#include "host/clap/ClapPresets.h"

#include <memory>
#include <string_view>

#include "host/clap/ClapBoundary.h"
#include "host/clap/ClapPlugin.h"
#include "plugin/FactoryPresets.h"
#include "plugin/PluginConfig.h"

namespace claphost {
namespace {

constexpr char kProviderId[] = "com.veltrane.ortelstereocompressor.factory-presets";
constexpr char kLocationName[] = "OrtelStereoCompressor factory presets";

const clap::preset_discovery_provider_descriptor kProviderDescriptor{
    clap::kVersion, kProviderId, kLocationName, PluginConfig::kVendorName};

// A provider holds the indexer it was made for.
struct Provider {
  // The host gets the address of this member; its provider_data leads back to the whole Provider.
  clap::preset_discovery_provider provider;
  const clap::preset_discovery_indexer* indexer;
};

// [main-thread] Declares the one location: the presets are inside the plug-in, so it has no path.
bool ProviderInit(const clap::preset_discovery_provider* p) noexcept {
  return Guarded(false, [&] {
    const auto* indexer = static_cast<const Provider*>(p->provider_data)->indexer;
    const clap::preset_discovery_location location{clap::kPresetIsFactoryContent, kLocationName,
                                                   clap::kPresetLocationPlugin, nullptr};
    // Init fails both when the host has no declare_location and when it turns the location down.
    return indexer->declare_location != nullptr && indexer->declare_location(indexer, &location);
  });
}

// [main-thread]
void ProviderDestroy(const clap::preset_discovery_provider* p) noexcept {
  // Create gave up ownership, so the host's destroy call frees the Provider; p points into it and
  // dangles afterwards.
  if (p != nullptr) delete static_cast<Provider*>(p->provider_data);
}

// [main-thread] One preset per table row, its load key the row's id; false for another location.
bool ProviderGetMetadata(const clap::preset_discovery_provider*, std::uint32_t kind,
                         const char* location,
                         const clap::preset_discovery_metadata_receiver* r) noexcept {
  // LoadPreset accepts the same pair, plug-in kind with a null location, so change both together.
  if (r == nullptr || kind != clap::kPresetLocationPlugin || location != nullptr) return false;
  return Guarded(false, [&] {
    const clap::universal_plugin_id plugin{"clap", kPluginId};
    for (const FactoryPreset& preset : kFactoryPresets) {
      if (!r->begin_preset(r, preset.name, preset.id)) break;  // the host wants no more
      r->add_plugin_id(r, &plugin);
      r->set_flags(r, clap::kPresetIsFactoryContent);
      r->add_creator(r, PluginConfig::kVendorName);
      r->set_description(r, preset.description);
    }
    // A host that stops early still gets true.
    return true;
  });
}

// [main-thread]
const void* ProviderGetExtension(const clap::preset_discovery_provider*, const char*) noexcept {
  return nullptr;
}

// [thread-safe]
std::uint32_t Count(const clap::preset_discovery_factory*) noexcept {
  return 1;
}

// [thread-safe]
const clap::preset_discovery_provider_descriptor* GetDescriptor(
    const clap::preset_discovery_factory*, std::uint32_t index) noexcept {
  return index == 0 ? &kProviderDescriptor : nullptr;
}

// [thread-safe] Null for another id or a host without an indexer.
const clap::preset_discovery_provider* Create(const clap::preset_discovery_factory*,
                                              const clap::preset_discovery_indexer* indexer,
                                              const char* providerId) noexcept {
  if (indexer == nullptr || providerId == nullptr ||
      std::string_view(providerId) != std::string_view(kProviderId))
    return nullptr;
  return Guarded<const clap::preset_discovery_provider*>(nullptr, [&] {
    auto made = std::make_unique<Provider>();
    // made.get() stays valid after the release below, since only ownership moves, not the object.
    made->provider = {&kProviderDescriptor, made.get(),          ProviderInit,
                      ProviderDestroy,      ProviderGetMetadata, ProviderGetExtension};
    made->indexer = indexer;
    return &made.release()->provider;
  });
}

constexpr clap::preset_discovery_factory kFactory{Count, GetDescriptor, Create};

}  // namespace

const clap::preset_discovery_factory& PresetDiscoveryFactory() {
  return kFactory;
}

}  // namespace claphost
