// The LV2 plug-in: the same OrtelStereoCompressor the VST3 module runs, driven through the
// framework's block path with the port values applied as real parameter values.
#include <lv2/core/lv2.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "framework/IPlugVST3.h"
#include "host/lv2/Lv2Ports.h"
#include "plugin/OrtelStereoCompressor.h"

namespace lv2host {
namespace {

// Conversion buffers are sized for this many frames; longer run calls are cut into pieces.
constexpr int32_t kMaxBlockFrames = 4096;

class Lv2Plugin {
public:
  explicit Lv2Plugin(double rate) : mRate(rate), mPlug(Create(rate)) {}

  void Connect(uint32_t port, void* data) {
    if (port == kPortAudioIn[0] || port == kPortAudioIn[1])
      mAudioIn[port - kPortAudioIn[0]] = static_cast<const float*>(data);
    else if (port == kPortAudioOut[0] || port == kPortAudioOut[1])
      mAudioOut[port - kPortAudioOut[0]] = static_cast<float*>(data);
    else if (IsParamPort(port))
      mParamPorts[ParamForPort(port)] = static_cast<const float*>(data);
    else if (port == kPortEnabled)
      mEnabled = static_cast<const float*>(data);
    else if (port == kPortLatency)
      mLatency = static_cast<float*>(data);
    else if (port == kPortGainReduction[0] || port == kPortGainReduction[1])
      mGainReduction[port - kPortGainReduction[0]] = static_cast<float*>(data);
  }

  // A host reactivates an instance to start it afresh: every history goes, the ports stay. A new
  // instance of the class is exactly that; the next run gives it every port value again.
  void Activate() {
    if (mActivatedBefore) {
      std::unique_ptr<OrtelStereoCompressor> fresh = Create(mRate);
      mPlug.swap(fresh);
      std::lock_guard<std::mutex> lock(IPlugBase::CreationLock());
      fresh.reset();
    }
    mActivatedBefore = true;
    mPlug->SetActive(true);
  }
  void Deactivate() { mPlug->SetActive(false); }

  void Run(uint32_t frames) noexcept {
    try {
      IPlugBase::ScopedLock lock(*mPlug);
      // In index order, only what changed since the last run: the first run applies them all.
      for (int i = 0; i < ParamCount; ++i) {
        if (!mParamPorts[i]) continue;
        const double value = *mParamPorts[i];
        if (std::isnan(value) || value == mApplied[i]) continue;
        mApplied[i] = value;
        mPlug->ApplyPlainParameterChange(i, value);
      }
      // The enabled port is the bypass switch turned around; it travels like the VST3 one.
      ParamChange bypass{kBypassParamId, 0.0};
      const bool haveEnabled = mEnabled && !std::isnan(*mEnabled);
      if (haveEnabled) bypass.value = *mEnabled > 0.5f ? 0.0 : 1.0;

      HostBlock block;
      block.numSamples = static_cast<int32_t>(
          std::min<uint32_t>(frames, static_cast<uint32_t>(std::numeric_limits<int32_t>::max())));
      block.doublePrecision = false;
      block.numInputs = 2;
      block.in32 = mAudioIn;
      block.numOutputs = 2;
      block.out32 = mAudioOut;
      block.changes = haveEnabled ? &bypass : nullptr;
      block.numChanges = haveEnabled ? 1 : 0;
      mPlug->ProcessHostBlock(block);
    } catch (...) {
      for (float* out : mAudioOut)
        if (out) std::fill(out, out + frames, 0.0f);
    }
    if (mLatency) *mLatency = static_cast<float>(mPlug->GetLatency());
    for (int c = 0; c < 2; ++c)
      if (mGainReduction[c]) *mGainReduction[c] = static_cast<float>(mPlug->GetGainReductionDb(c));
  }

private:
  std::unique_ptr<OrtelStereoCompressor> Create(double rate) {
    std::unique_ptr<OrtelStereoCompressor> plug;
    {
      std::lock_guard<std::mutex> lock(IPlugBase::CreationLock());
      plug = std::make_unique<OrtelStereoCompressor>();
    }
    plug->Initialize();
    if (!plug->SetupProcessing(32, rate, kMaxBlockFrames, 0)) throw std::invalid_argument("rate");
    for (double& v : mApplied) v = std::numeric_limits<double>::quiet_NaN();
    return plug;
  }

  double mRate;
  bool mActivatedBefore = false;
  double mApplied[ParamCount];  // last port value taken, NaN before the first
  std::unique_ptr<OrtelStereoCompressor> mPlug;
  const float* mAudioIn[2] = {nullptr, nullptr};
  float* mAudioOut[2] = {nullptr, nullptr};
  const float* mParamPorts[ParamCount] = {};
  const float* mEnabled = nullptr;
  float* mLatency = nullptr;
  float* mGainReduction[2] = {nullptr, nullptr};
};

Lv2Plugin* Self(LV2_Handle handle) {
  return static_cast<Lv2Plugin*>(handle);
}

LV2_Handle Instantiate(const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const*) {
  try {
    return new Lv2Plugin(rate);
  } catch (...) {
    return nullptr;
  }
}

void ConnectPort(LV2_Handle handle, uint32_t port, void* data) {
  Self(handle)->Connect(port, data);
}

void Activate(LV2_Handle handle) {
  try {
    Self(handle)->Activate();
  } catch (...) {}
}

void Run(LV2_Handle handle, uint32_t frames) {
  Self(handle)->Run(frames);
}

void Deactivate(LV2_Handle handle) {
  try {
    Self(handle)->Deactivate();
  } catch (...) {}
}

void Cleanup(LV2_Handle handle) {
  try {
    std::lock_guard<std::mutex> lock(IPlugBase::CreationLock());
    delete Self(handle);
  } catch (...) {}
}

const void* ExtensionData(const char*) {
  return nullptr;
}

}  // namespace
}  // namespace lv2host

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
  static const LV2_Descriptor descriptor = {lv2host::kPluginUri.c_str(),
                                            lv2host::Instantiate,
                                            lv2host::ConnectPort,
                                            lv2host::Activate,
                                            lv2host::Run,
                                            lv2host::Deactivate,
                                            lv2host::Cleanup,
                                            lv2host::ExtensionData};
  return index == 0 ? &descriptor : nullptr;
}
