#include "framework/IPlugBase.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>

IPlugBase::IPlugBase(const IPlugConfig& config)
    : mConfig(config),
      mEffectName(config.effectName ? config.effectName : ""),
      mProductName(config.productName ? config.productName : ""),
      mMfrName(config.mfrName ? config.mfrName : ""),
      mChannelIOStr(config.channelIOStr ? config.channelIOStr : "") {
  mConfig.nParams = std::max(0, config.nParams);
  mConfig.nPresets = std::max(0, config.nPresets);
  mConfig.effectName = mEffectName.c_str();
  mConfig.productName = mProductName.c_str();
  mConfig.mfrName = mMfrName.c_str();
  mConfig.channelIOStr = mChannelIOStr.c_str();

  // Entries are separated by single spaces; each is read as "%d-%d".
  for (size_t start = 0; start < mChannelIOStr.size();) {
    size_t end = mChannelIOStr.find(' ', start);
    if (end == std::string::npos) end = mChannelIOStr.size();
    const std::string entry = mChannelIOStr.substr(start, end - start);
    ChannelIO io{};
    if (std::sscanf(entry.c_str(), "%d-%d", &io.nIn, &io.nOut) == 2) {
      mChannelIO.push_back(io);
      mNInChannels = std::max(mNInChannels, io.nIn);
      mNOutChannels = std::max(mNOutChannels, io.nOut);
    }
    start = end + 1;
  }

  mParams = std::make_unique<IParam[]>(static_cast<size_t>(mConfig.nParams));
  mPresets.resize(static_cast<size_t>(mConfig.nPresets));
}

IPlugBase::~IPlugBase() = default;

void IPlugBase::ProcessBlock(double** inputs, double** outputs, int nFrames) {
  for (int c = 0; c < mNOutChannels; ++c) {
    if (c < mNInChannels)
      std::copy(inputs[c], inputs[c] + nFrames, outputs[c]);
    else
      std::fill(outputs[c], outputs[c] + nFrames, 0.0);
  }
}

bool IPlugBase::ProcessBlockNarrowing(double** /*inputs*/, float** /*outputs*/, int /*nFrames*/) {
  return false;
}

IParam* IPlugBase::DefineNext() {
  if (mNDefined >= mConfig.nParams)
    throw std::logic_error("more parameters defined than configured");
  return &mParams[static_cast<size_t>(mNDefined++)];
}

void IPlugBase::DefineSwitchParameter(const char* name, bool defaultOn) {
  DefineNext()->InitSwitch(name, defaultOn);
}

void IPlugBase::DefineContinuousParameter(const char* name, double def, double min, double max,
                                          double step, const char* label) {
  DefineNext()->InitContinuous(name, def, min, max, step, label);
}

void IPlugBase::SetParameterShape(double shape) {
  if (mNDefined > 0) mParams[static_cast<size_t>(mNDefined - 1)].SetShape(shape);
}

IParam* IPlugBase::GetParam(int idx) {
  return idx >= 0 && idx < mConfig.nParams ? &mParams[static_cast<size_t>(idx)] : nullptr;
}

const IParam* IPlugBase::GetParam(int idx) const {
  return idx >= 0 && idx < mConfig.nParams ? &mParams[static_cast<size_t>(idx)] : nullptr;
}

double IPlugBase::GetParamValue(int idx) const {
  const IParam* param = GetParam(idx);
  return param ? param->Value() : 0.0;
}

const char* IPlugBase::GetPresetName(int idx) const {
  if (idx < 0 || idx >= NPresets()) return "";
  return mPresets[static_cast<size_t>(idx)].name.c_str();
}

bool IPlugBase::StoreDefaultPreset() {
  for (Preset& preset : mPresets) {
    if (!preset.initialized) {
      preset.initialized = true;
      preset.name =
          std::string(1, '-');  // not a literal: g++ 12 -Wrestrict misfires on string = "-"
      preset.chunk.Clear();
      SerializeParams(preset.chunk);
      return true;
    }
  }
  return false;
}

bool IPlugBase::RestorePreset(int idx) {
  if (idx < 0 || idx >= NPresets() || !mPresets[static_cast<size_t>(idx)].initialized) return false;
  ScopedLock lock(*this);
  UnserializeParams(mPresets[static_cast<size_t>(idx)].chunk, 0);
  RefreshEditorFromParams();
  return true;
}

bool IPlugBase::SerializeParams(ByteChunk& chunk) const {
  for (int i = 0; i < mConfig.nParams; ++i)
    chunk.PutDouble(mParams[static_cast<size_t>(i)].Value());
  return true;
}

int IPlugBase::UnserializeParams(const ByteChunk& chunk, int startPos) {
  ScopedLock lock(*this);
  int pos = startPos;
  for (int i = 0; i < mConfig.nParams; ++i) {
    double v = 0.0;
    const int next = chunk.GetDouble(v, pos);
    if (next < 0) break;
    mParams[static_cast<size_t>(i)].Set(v);
    pos = next;
  }
  for (int i = 0; i < mConfig.nParams; ++i) OnParameterChange(i);
  return pos;
}

bool IPlugBase::LegalIO(int nIn, int nOut) const {
  return std::any_of(mChannelIO.begin(), mChannelIO.end(), [&](const ChannelIO& io) {
    return (nIn < 0 || io.nIn == nIn) && (nOut < 0 || io.nOut == nOut);
  });
}

std::mutex& IPlugBase::CreationLock() {
  static std::mutex creationLock;
  return creationLock;
}

void IPlugBase::AttachEditorSurface(std::unique_ptr<IEditorSurface> surface) {
  mEditorSurface = std::move(surface);
}

void IPlugBase::RefreshEditorFromParams() {
  if (mEditorSurface) mEditorSurface->RefreshFromParams();
}

void IPlugBase::SetParameterFromGUI(int idx, double normalized) {
  IParam* param = GetParam(idx);
  if (!param || std::isnan(normalized)) return;
  ScopedLock lock(*this);
  param->SetNormalized(normalized);
  if (IHostCallbacks* host = mHostCallbacks.load()) host->PerformEdit(idx, param->GetNormalized());
  OnParameterChange(idx);
}

void IPlugBase::BeginInformHostOfParamChange(int idx) {
  if (IHostCallbacks* host = mHostCallbacks.load(); host && GetParam(idx)) host->BeginEdit(idx);
}

void IPlugBase::EndInformHostOfParamChange(int idx) {
  if (IHostCallbacks* host = mHostCallbacks.load(); host && GetParam(idx)) host->EndEdit(idx);
}

bool IPlugBase::PopupHostContextMenu(int idx, int x, int y) {
  IHostCallbacks* host = mHostCallbacks.load();
  return host && GetParam(idx) && host->PopupContextMenu(idx, x, y);
}

double IPlugBase::GetGainReductionDb(int channel) const noexcept {
  if (channel < 0 || channel > 1) return 0.0;
  const double stored = mGainReduction[channel].load(std::memory_order_relaxed);
  if (stored >= 0.0) return stored;
  const double db = -20.0 * std::log10(-stored);
  return db > 0.0 ? db : 0.0;
}

void IPlugBase::PublishGainReductionDb(int channel, double db) noexcept {
  if (channel < 0 || channel > 1) return;
  // Readers get a non-negative figure whatever the block held (NaN included).
  mGainReduction[channel].store(db > 0.0 ? db : 0.0, std::memory_order_relaxed);
}

void IPlugBase::PublishLowestGain(int channel, double gain) noexcept {
  if (channel < 0 || channel > 1) return;
  // Unity and above (NaN too) reduce nothing; a negative gain has no decibel figure and counts
  // as none, as a NaN figure does.
  double lowest = gain >= 0.0 && gain < 1.0 ? gain : 1.0;
  if (mMeasuringHostBlock) {
    lowest = std::min(lowest, mBlockLowestGain[channel]);
    mBlockLowestGain[channel] = lowest;
  }
  // A gain of 0 is an infinite reduction.
  double stored = 0.0;
  if (lowest == 0.0)
    stored = std::numeric_limits<double>::infinity();
  else if (lowest < 1.0)
    stored = -lowest;
  mGainReduction[channel].store(stored, std::memory_order_relaxed);
}
