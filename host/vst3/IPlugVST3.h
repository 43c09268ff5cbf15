#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "framework/IPlugAdapterCore.h"

// The adapter core as a VST3 host sees it: the exported parameter list with VST3's flags and
// the two parameters this format adds ("Preset", a program change, and "Bypass") under the ids
// hosts have saved. Knows nothing of COM; Vst3Plugin forwards its calls here.

constexpr uint32_t kPresetParamId = 1886548852;  // 'prst'
constexpr uint32_t kBypassParamId = 1651532147;  // 'bpas'

// Parameter flags as the host sees them.
constexpr int32_t kParamCanAutomate = 1;
constexpr int32_t kParamIsList = 1 << 3;
constexpr int32_t kParamIsProgramChange = 1 << 15;
constexpr int32_t kParamIsBypass = 1 << 16;

struct ExportedParameter {
  uint32_t id;
  std::string title;
  std::string units;
  int32_t stepCount;
  double defaultNormalized;
  int32_t flags;
  int32_t unitId;
  int32_t precision;
  std::vector<std::string> listTexts;  // texts of a list parameter in value order, else empty
};

class IPlugVST3 {
public:
  explicit IPlugVST3(IPlugAdapterCore& plug) : mPlug(plug) {}
  IPlugVST3(const IPlugVST3&) = delete;
  IPlugVST3& operator=(const IPlugVST3&) = delete;

  IPlugAdapterCore& Plug() { return mPlug; }
  const IPlugAdapterCore& Plug() const { return mPlug; }

  // Controller thread: builds the exported list, then the core's Initialize.
  bool Initialize();
  // The core's set-up, with VST3's process mode (realtime, prefetch, offline) kept beside it.
  bool SetupProcessing(int32_t sampleSizeBits, double sampleRate, int32_t maxSamplesPerBlock,
                       int32_t processMode);
  int32_t ProcessMode() const { return mProcessMode; }

  // Exported parameters: "Preset" (when there are presets), "Bypass", then the plug-in's own.
  int ExportedParameterCount() const;
  const ExportedParameter* ExportedParameterAt(int position) const;

  // A VST3 parameter id as the core names it; false for an id that names nothing here.
  static bool CoreId(uint32_t id, uint32_t& coreId);

  // The core's queries and conversions by VST3 id; "Preset" reads as the preset's name.
  double GetNormalized(uint32_t id) const;
  bool SetNormalized(uint32_t id, double normalized);
  bool NormalizedToText(uint32_t id, double normalized, std::string& text) const;  // UTF-8
  bool TextToNormalized(uint32_t id, const char* text, double& normalized) const;
  double NormalizedToPlain(uint32_t id, double normalized) const;
  double PlainToNormalized(uint32_t id, double plain) const;

private:
  void BuildExportedParameters() const;
  int PresetIndexFor(double normalized) const;  // clamped into the presets; needs one

  IPlugAdapterCore& mPlug;
  mutable std::once_flag mExportOnce;
  mutable std::vector<ExportedParameter> mExported;
  int32_t mProcessMode = 0;
};
