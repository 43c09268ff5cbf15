#pragma once

#include "host/vst3/base.h"

// What a host sees of the module before it creates anything: the factory's
// and the one class's information. moduleinfo.json repeats these; a test
// keeps the two in agreement.
namespace vst3host {

inline constexpr const char* kVendor = "Veltrane";
inline constexpr const char* kVendorUrl = "https://veltrane.example";
inline constexpr const char* kVendorEmail = "mailto:support@veltrane.example";
inline constexpr vst3::int32 kFactoryFlags = vst3::PFactoryInfo::kUnicode;

inline constexpr const char* kClassName = "OrtelStereoCompressor";
inline constexpr const char* kClassCategory = "Audio Module Class";
inline constexpr const char* kClassSubCategories = "Fx|Dynamics";
inline constexpr const char* kClassVendor = "";  // the factory's vendor applies
inline constexpr const char* kClassVersion = "1.0.0";
inline constexpr const char* kSdkVersion = "VST 3.6.0";
inline constexpr vst3::int32 kClassCardinality = vst3::PClassInfo::kManyInstances;
inline constexpr vst3::uint32 kClassFlags = 2;

// The class id bytes are fixed in this order on every platform; the last
// eight are the manufacturer code "Vexa" and the plug-in code "koo2".
inline constexpr vst3::Uid kClassId = {{0x0D, 0xE7, 0xAE, 0xF2, 0xDE, 0x00, 0x4E, 0x4F,  //
                                        'V', 'e', 'x', 'a', 'k', 'o', 'o', '2'}};

// Buses as the host sees them.
inline constexpr const char* kInputBusName = "Main Input";
inline constexpr const char* kOutputBusName = "Output";

// The one unit and the program list of the presets.
inline constexpr const char* kRootUnitName = "Root Unit";
inline constexpr const char* kProgramListName = "Factory Presets";

}  // namespace vst3host
