#pragma once

#include <string>

class IPlugBase;

// The bundle's descriptions, written from the plug-in's own parameter list at build time.
namespace lv2host {

// A parameter's port symbol: its name in lower case, every run of other characters one '_'.
std::string SymbolFor(const char* name);

std::string ManifestTtl();
std::string PluginTtl(const IPlugBase& plug);

}  // namespace lv2host
