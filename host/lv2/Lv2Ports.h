#pragma once

#include <cstdint>
#include <string>

#include "plugin/ParameterTable.h"
#include "plugin/PluginConfig.h"

// The LV2 plug-in's identity and port layout, shared by the module, its UI and the generated
// description, so that the three cannot disagree.
namespace lv2host {

inline const std::string kPluginUri =
    std::string(PluginConfig::kVendorUrl) + "/lv2/" + PluginConfig::kPluginName;
inline const std::string kUiUri = kPluginUri + "#ui";

// The module files, named by the build (host/CMakeLists.txt), which lays the bundle out.
inline constexpr const char* kPluginBinary = ORTEL_BUNDLE_NAME ".so";
inline constexpr const char* kUiBinary = ORTEL_BUNDLE_NAME "_ui.so";

// Audio first, then the parameters in table order, then what the host designates or reads.
inline constexpr uint32_t kPortAudioIn[2] = {0, 1};
inline constexpr uint32_t kPortAudioOut[2] = {2, 3};
inline constexpr uint32_t kPortFirstParam = 4;
inline constexpr uint32_t kPortEnabled = kPortFirstParam + ParamCount;
inline constexpr uint32_t kPortLatency = kPortEnabled + 1;
inline constexpr uint32_t kPortGainReduction[2] = {kPortLatency + 1, kPortLatency + 2};
inline constexpr uint32_t kPortCount = kPortLatency + 3;

constexpr bool IsParamPort(uint32_t port) {
  return port >= kPortFirstParam && port < kPortFirstParam + ParamCount;
}
constexpr int ParamForPort(uint32_t port) {
  return static_cast<int>(port - kPortFirstParam);
}
constexpr uint32_t PortForParam(int paramIdx) {
  return kPortFirstParam + static_cast<uint32_t>(paramIdx);
}

// A toggled port, and the enabled port, is on for any value above 0 (the plug-in and its UI
// must read a switch alike).
constexpr bool IsOn(float value) {
  return value > 0.0f;
}
// The real value a parameter port's value stands for: a switch is exactly 0 or 1.
inline double PortValue(int paramIdx, float value) {
  return kParameterTable[paramIdx].isSwitch ? (IsOn(value) ? 1.0 : 0.0) : value;
}

// A change of the enabled port crossfades between the processed and the unprocessed signal
// over this long (rounded to whole frames at the instance's rate), from the next run's first
// frame.
inline constexpr double kEnabledFadeMs = 10.0;

// Upper end of the gain-reduction ports' range, a hint for the hosts' meters.
inline constexpr double kGainReductionDisplayMaxDb = 60.0;

}  // namespace lv2host
