#pragma once

#include <string>

class IPlugBase;

// The bundle's descriptions, written from the plug-in's own parameter list at build time.
namespace lv2host {

// The file of the factory presets' values, beside the manifest.
inline constexpr const char* kPresetsFile = "presets.ttl";

std::string ManifestTtl();
std::string PresetsTtl();
std::string PluginTtl(const IPlugBase& plug);

}  // namespace lv2host
