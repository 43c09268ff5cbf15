#pragma once

#include "host/vst3/abi/base.h"
#include "plugin/PluginConfig.h"

// What a host sees of the module before it creates anything: the factory's
// and the one class's information, taken from the plug-in's identity.
// The build writes moduleinfo.json from these too (MakeModuleInfo.cpp).
namespace vst3host {

inline constexpr const char* kVendor = PluginConfig::kVendorName;
inline constexpr const char* kVendorUrl = PluginConfig::kVendorUrl;
inline constexpr const char* kVendorEmail = PluginConfig::kVendorEmail;
inline constexpr vst3::int32 kFactoryFlags = PluginConfig::kFactoryFlags;

inline constexpr const char* kClassName = PluginConfig::kPluginName;
inline constexpr const char* kClassCategory = PluginConfig::kCategory;
inline constexpr const char* kClassSubCategories = PluginConfig::kSubCategories;
inline constexpr const char* kClassVendor = "";  // the factory's vendor applies
inline constexpr const char* kClassVersion = PluginConfig::kVersionString;
inline constexpr const char* kSdkVersion = PluginConfig::kSdkVersion;
inline constexpr vst3::int32 kClassCardinality = PluginConfig::kCardinality;
inline constexpr vst3::uint32 kClassFlags = PluginConfig::kClassFlags;

// The class id bytes are fixed in this order on every platform (Linux does
// not reorder them as a Windows GUID would be).
inline constexpr vst3::Uid kClassId = [] {
  vst3::Uid u{};
  for (int i = 0; i < 16; ++i) u.bytes[i] = PluginConfig::kClassId[i];
  return u;
}();

inline constexpr const char* kInputBusName = PluginConfig::kInputBusName;
inline constexpr const char* kOutputBusName = PluginConfig::kOutputBusName;

// The one unit and the program list of the presets.
inline constexpr const char* kRootUnitName = "Root Unit";
inline constexpr const char* kProgramListName = "Factory Presets";

}  // namespace vst3host
