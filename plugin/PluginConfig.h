#pragma once

#include <cstdint>

#include "OrtelVersion.h"  // generated from the project version

// Who the plug-in is, in one place: the framework configuration, the VST3 factory and class
// information and the module description all read these.
namespace PluginConfig {

// First character in the most significant byte.
constexpr uint32_t FourCC(const char (&code)[5]) {
  return (static_cast<uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
         (static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
         (static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
         static_cast<uint32_t>(static_cast<unsigned char>(code[3]));
}

inline constexpr const char* kPluginName = "OrtelStereoCompressor";
inline constexpr const char* kEffectName = kPluginName;
inline constexpr const char* kProductName = kPluginName;
inline constexpr const char* kVendorName = "Veltrane";
inline constexpr const char* kVendorUrl = "https://veltrane.example";
inline constexpr const char* kVendorEmail = "support@veltrane.example";
inline constexpr const char* kLicenseUrl = "https://veltrane.example/license";
inline constexpr int kVersionMajor = ORTEL_VERSION_MAJOR;
inline constexpr int kVersionMinor = ORTEL_VERSION_MINOR;
inline constexpr int kVersionPatch = ORTEL_VERSION_PATCH;
inline constexpr const char* kVersionString = ORTEL_VERSION_STRING;
// major << 16 | minor << 8 | patch, as the framework stores it.
inline constexpr int kVendorVersion = (kVersionMajor << 16) | (kVersionMinor << 8) | kVersionPatch;

inline constexpr uint32_t kManufacturerCode = FourCC("Vexa");
inline constexpr uint32_t kUniqueCode = FourCC("koo2");

// Class identifier: eight fixed bytes, then the two codes as ASCII in reading order.
inline constexpr uint8_t kClassId[16] = {0x0D, 0xE7, 0xAE, 0xF2, 0xDE, 0x00, 0x4E, 0x4F,
                                         'V',  'e',  'x',  'a',  'k',  'o',  'o',  '2'};

inline constexpr const char* kChannelIO = "2-2";
inline constexpr int kLatency = 0;
inline constexpr int kPresetCount = 1;

// VST3 factory and class information.
inline constexpr const char* kCategory = "Audio Module Class";
inline constexpr const char* kSubCategories = "Fx|Dynamics";
inline constexpr const char* kSdkVersion = "VST 3.6.0";
inline constexpr int32_t kCardinality = 2147483647;  // any number of instances
inline constexpr uint32_t kClassFlags = 2;
inline constexpr int32_t kFactoryFlags = 16;  // strings also offered as UTF-16
inline constexpr const char* kInputBusName = "Main Input";
inline constexpr const char* kOutputBusName = "Output";

}  // namespace PluginConfig
