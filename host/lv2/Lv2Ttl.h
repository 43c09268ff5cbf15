#pragma once

#include <string>

class IPlugBase;

// The bundle's descriptions, written from the plug-in's own parameter list at build time.
namespace lv2host {

std::string ManifestTtl();
std::string PluginTtl(const IPlugBase& plug);

}  // namespace lv2host
