/*
 * Presents the core plug-in's parameters to a VST3 host and forwards value and text requests to
 * it. The host reads a list that is built once, on first need; requests by id go through CoreId,
 * which maps the wrapper's bypass and preset ids to the core's. Preset names are handled here
 * rather than in the core, with a normalized value scaled by the number of presets.
 */
#include "host/vst3/IPlugVST3.h"

#include <algorithm>
#include <cmath>
#include <cstring>

bool IPlugVST3::Initialize() {
  BuildExportedParameters();
  return mPlug.Initialize();
}

bool IPlugVST3::SetupProcessing(int32_t sampleSizeBits, double sampleRate,
                                int32_t maxSamplesPerBlock, int32_t processMode) {
  // The mode is recorded only once the core accepts the setup, so a refused call leaves the
  // previous one standing.
  if (!mPlug.SetupProcessing(sampleSizeBits, sampleRate, maxSamplesPerBlock)) return false;
  mProcessMode = processMode;
  return true;
}

void IPlugVST3::BuildExportedParameters() const {
  // The const readers may come here before Initialize. Since the list is never rebuilt, pointers
  // from ExportedParameterAt stay valid as long as this object.
  std::call_once(mExportOnce, [this] {
    std::string off, on;
    mPlug.NormalizedToText(IPlugAdapterCore::kBypassId, 0.0, off);
    mPlug.NormalizedToText(IPlugAdapterCore::kBypassId, 1.0, on);
    std::vector<ExportedParameter> list;
    if (mPlug.NPresets() > 0)
      list.push_back(
          {kPresetParamId, "Preset", "", mPlug.NPresets(), 0.0, kParamIsProgramChange, 0, 0, {}});
    list.push_back({kBypassParamId,
                    "Bypass",
                    "",
                    1,
                    0.0,
                    kParamIsBypass | kParamIsList | kParamCanAutomate,
                    0,
                    0,
                    {off, on}});
    // A parameter's id is its core index, not its list position: with presets present, parameter 0
    // sits at position 2, after preset and bypass.
    for (int i = 0; i < mPlug.NParams(); ++i) {
      const IParam& p = *mPlug.GetParam(i);
      ExportedParameter e{static_cast<uint32_t>(i),
                          p.GetName(),
                          "",
                          0,
                          p.ToNormalized(p.GetDefault()),
                          kParamCanAutomate,
                          0,
                          p.GetPrecision(),
                          {}};
      if (p.GetKind() == IParam::Kind::Switch) {
        e.stepCount = 1;
        e.flags = kParamIsList | kParamCanAutomate;
        for (int t = 0; t < p.NDisplayTexts(); ++t)
          e.listTexts.emplace_back(p.GetDisplayTextAtIndex(t));
      } else {
        e.units = p.GetLabel();
      }
      list.push_back(std::move(e));
    }
    // Assigned whole at the end: if building throws, mExported stays empty and the next call tries
    // again.
    mExported = std::move(list);
  });
}

int IPlugVST3::ExportedParameterCount() const {
  BuildExportedParameters();
  return static_cast<int>(mExported.size());
}

const ExportedParameter* IPlugVST3::ExportedParameterAt(int position) const {
  BuildExportedParameters();
  if (position < 0 || position >= static_cast<int>(mExported.size())) return nullptr;
  return &mExported[static_cast<size_t>(position)];
}

bool IPlugVST3::CoreId(uint32_t id, uint32_t& coreId) {
  if (id == kBypassParamId) {
    coreId = IPlugAdapterCore::kBypassId;
  } else if (id == kPresetParamId) {
    coreId = IPlugAdapterCore::kPresetId;
  } else {
    // The core's own ids are no VST3 parameter's.
    if (id == IPlugAdapterCore::kBypassId || id == IPlugAdapterCore::kPresetId) return false;
    coreId = id;
  }
  return true;
}

// Needs at least one preset, as zero would give -1. With 4 presets, 0.5 gives 2, while 1.0 gives 4
// and is capped to 3.
int IPlugVST3::PresetIndexFor(double normalized) const {
  const int n = mPlug.NPresets();
  const double index = std::trunc(std::clamp(normalized, 0.0, 1.0) * n);
  return static_cast<int>(std::min(index, static_cast<double>(n - 1)));
}

double IPlugVST3::GetNormalized(uint32_t id) const {
  uint32_t core = 0;
  return CoreId(id, core) ? mPlug.GetNormalized(core) : 0.0;
}

bool IPlugVST3::SetNormalized(uint32_t id, double normalized) {
  uint32_t core = 0;
  return CoreId(id, core) && mPlug.SetNormalized(core, normalized);
}

bool IPlugVST3::NormalizedToText(uint32_t id, double normalized, std::string& text) const {
  // NaN would pass through the clamp in PresetIndexFor and make its cast to int undefined.
  if (std::isnan(normalized)) return false;
  if (id == kPresetParamId && mPlug.NPresets() > 0) {
    text = mPlug.GetPresetName(PresetIndexFor(normalized));
    return true;
  }
  uint32_t core = 0;
  return CoreId(id, core) && mPlug.NormalizedToText(core, normalized, text);
}

bool IPlugVST3::TextToNormalized(uint32_t id, const char* text, double& normalized) const {
  if (!text) return false;
  if (id == kPresetParamId) {
    // Exact match, first of any duplicates. With 4 presets the third gives 2 / 4 = 0.5; with none
    // the division is never reached.
    for (int i = 0; i < mPlug.NPresets(); ++i) {
      if (std::strcmp(text, mPlug.GetPresetName(i)) == 0) {
        normalized = static_cast<double>(i) / mPlug.NPresets();
        return true;
      }
    }
    return false;
  }
  uint32_t core = 0;
  return CoreId(id, core) && mPlug.TextToNormalized(core, text, normalized);
}

double IPlugVST3::NormalizedToPlain(uint32_t id, double normalized) const {
  uint32_t core = 0;
  // An id that CoreId refuses hands the value back unconverted, where GetNormalized answers 0.
  return CoreId(id, core) ? mPlug.NormalizedToPlain(core, normalized) : normalized;
}

double IPlugVST3::PlainToNormalized(uint32_t id, double plain) const {
  uint32_t core = 0;
  return CoreId(id, core) ? mPlug.PlainToNormalized(core, plain) : plain;
}
