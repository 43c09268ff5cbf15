// The module's one exported symbol: clap_entry, with the factory of its one plug-in and that of
// its factory presets.
#include <cstring>
#include <memory>
#include <mutex>

#include "host/clap/ClapBoundary.h"
#include "host/clap/ClapPlugin.h"
#include "host/clap/ClapPresets.h"
#include "plugin/OrtelStereoCompressor.h"

#if defined(_WIN32)
#define ORTEL_CLAP_EXPORT extern "C" __declspec(dllexport)
#else
#define ORTEL_CLAP_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace claphost {
namespace {

// [thread-safe]
std::uint32_t GetPluginCount(const clap::plugin_factory*) noexcept {
  return 1;
}

// [thread-safe] Null for any index but 0.
const clap::plugin_descriptor* GetPluginDescriptor(const clap::plugin_factory*,
                                                   std::uint32_t index) noexcept {
  return index == 0 ? &ClapPlugin::Descriptor() : nullptr;
}

// [thread-safe] Null for another id, a host without a compatible version, or if it throws.
const clap::plugin* CreatePlugin(const clap::plugin_factory*, const clap::host* host,
                                 const char* pluginId) noexcept {
  return Guarded<const clap::plugin*>(nullptr, [&]() -> const clap::plugin* {
    if (host == nullptr || pluginId == nullptr || std::strcmp(pluginId, kPluginId) != 0 ||
        !clap::VersionIsCompatible(host->clap_version))
      return nullptr;
    std::lock_guard<std::mutex> lock(IPlugBase::CreationLock());
    auto instance = std::make_unique<ClapPlugin>(host, std::make_unique<OrtelStereoCompressor>());
    return instance.release()->Plugin();
  });
}

constexpr clap::plugin_factory kFactory{GetPluginCount, GetPluginDescriptor, CreatePlugin};

// [thread-safe] Nothing to set up: every instance carries what it needs.
bool Init(const char*) noexcept {
  return true;
}

// [thread-safe]
void Deinit() noexcept {}

// [thread-safe] The plug-in factory and the preset-discovery factory; null for any other.
const void* GetFactory(const char* factoryId) noexcept {
  if (factoryId == nullptr) return nullptr;
  if (std::strcmp(factoryId, clap::kPluginFactoryId) == 0) return &kFactory;
  if (std::strcmp(factoryId, clap::kPresetDiscoveryFactoryId) == 0 ||
      std::strcmp(factoryId, clap::kPresetDiscoveryFactoryIdCompat) == 0)
    return &PresetDiscoveryFactory();
  return nullptr;
}

}  // namespace
}  // namespace claphost

ORTEL_CLAP_EXPORT const clap::plugin_entry clap_entry = {clap::kVersion, claphost::Init,
                                                         claphost::Deinit, claphost::GetFactory};
