#pragma once

#include "host/clap/abi/preset.h"

// The factory presets for CLAP hosts that index presets: the preset-discovery factory with its
// one provider, whose one location is the plug-in itself; ClapPlugin::LoadPreset applies them.
namespace claphost {

const clap::preset_discovery_factory& PresetDiscoveryFactory();

}  // namespace claphost
