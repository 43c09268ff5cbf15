// The LV2 plug-in: the same OrtelStereoCompressor the VST3 module runs, driven through the
// framework's block path with the port values applied as real parameter values.
//
// Each entry point's line names its LV2 threading class: [Discovery], [Instantiation] or
// [Audio]. A host never runs two functions of one instance at once, nor any other while an
// Instantiation function runs, and the UI is a module of its own that reaches the plug-in only
// through the ports: nothing but the host's calls ever touches an instance. So it does without
// the instance lock, and run() neither allocates nor waits (the description claims
// lv2:hardRTCapable).
#include <lv2/core/lv2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "framework/IPlugAdapterCore.h"
#include "host/lv2/Lv2Boundary.h"
#include "host/lv2/Lv2Ports.h"
#include "plugin/OrtelStereoCompressor.h"

namespace lv2host {
namespace {

// Conversion buffers are sized for this many frames; longer run calls are cut into pieces.
constexpr int32_t kMaxBlockFrames = 4096;

// The enabled port's crossfade in whole frames, at least one.
int32_t FadeFrames(double rate) {
  const double frames = std::round(kEnabledFadeMs * 0.001 * rate);
  return frames >= 1.0 && frames <= 1e9 ? static_cast<int32_t>(frames) : 1;
}

class Lv2Plugin {
public:
  explicit Lv2Plugin(double rate)
      : mRate(rate), mFadeFrames(FadeFrames(rate)), mPlug(Create(rate)) {}

  void Connect(uint32_t port, void* data) noexcept {
    if (port == kPortAudioIn[0] || port == kPortAudioIn[1])
      mAudioIn[port - kPortAudioIn[0]] = static_cast<const float*>(data);
    else if (port == kPortAudioOut[0] || port == kPortAudioOut[1])
      mAudioOut[port - kPortAudioOut[0]] = static_cast<float*>(data);
    else if (IsParamPort(port))
      mParamPorts[ParamForPort(port)] = static_cast<const float*>(data);
    else if (port == kPortEnabled)
      mEnabledPort = static_cast<const float*>(data);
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
    mFresh = true;
    mPlug->SetActive(true);
  }
  void Deactivate() { mPlug->SetActive(false); }

  void Run(uint32_t frames);
  // After every run, also one that failed.
  void WriteOutputPorts() noexcept {
    if (mLatency) *mLatency = static_cast<float>(mPlug->GetLatency());
    for (int c = 0; c < 2; ++c)
      if (mGainReduction[c]) *mGainReduction[c] = static_cast<float>(mReductionDb[c]);
  }
  float* const (&AudioOutputs() const)[2] { return mAudioOut; }

private:
  std::unique_ptr<OrtelStereoCompressor> Create(double rate) {
    std::unique_ptr<OrtelStereoCompressor> plug;
    {
      std::lock_guard<std::mutex> lock(IPlugBase::CreationLock());
      plug = std::make_unique<OrtelStereoCompressor>();
    }
    plug->DispenseWithInstanceLock();
    plug->Initialize();
    if (!plug->SetupProcessing(IPlugAdapterCore::kFloat32Bits, rate, kMaxBlockFrames))
      throw std::invalid_argument("rate");
    for (double& v : mApplied) v = std::numeric_limits<double>::quiet_NaN();
    return plug;
  }

  void ApplyParameterPorts();
  bool Fading() const { return mEnabled ? mFadePosition < mFadeFrames : mFadePosition > 0; }
  void Crossfade(int32_t offset, int32_t n);
  void Process(int32_t offset, int32_t n, bool bypass);

  double mRate;
  int32_t mFadeFrames;
  bool mActivatedBefore = false;
  double mApplied[ParamCount];  // last port value taken, NaN before the first
  std::unique_ptr<OrtelStereoCompressor> mPlug;

  // The enabled port as last read (NaN keeps it), and how far the output has faded towards it:
  // 0 is the unprocessed signal, mFadeFrames the processed one. A fresh start takes the port as
  // it is; only a change while running fades.
  bool mEnabled = true;
  bool mFresh = true;
  int32_t mFadePosition = 0;
  std::array<float, kMaxBlockFrames> mDry[2];  // the input of one crossfade piece
  double mReductionDb[2] = {0.0, 0.0};         // deepest of the run so far

  const float* mAudioIn[2] = {nullptr, nullptr};
  float* mAudioOut[2] = {nullptr, nullptr};
  const float* mParamPorts[ParamCount] = {};
  const float* mEnabledPort = nullptr;
  float* mLatency = nullptr;
  float* mGainReduction[2] = {nullptr, nullptr};
};

void Lv2Plugin::Run(uint32_t frames) {
  mReductionDb[0] = mReductionDb[1] = 0.0;
  ApplyParameterPorts();
  if (mEnabledPort && !std::isnan(*mEnabledPort)) mEnabled = IsOn(*mEnabledPort);
  if (mFresh) {
    mFadePosition = mEnabled ? mFadeFrames : 0;
    mFresh = false;
  }
  const auto n = static_cast<int32_t>(
      std::min<uint32_t>(frames, static_cast<uint32_t>(std::numeric_limits<int32_t>::max())));
  int32_t done = 0;
  while (done < n && Fading()) {
    const int32_t left = mEnabled ? mFadeFrames - mFadePosition : mFadePosition;
    const int32_t piece = std::min({n - done, left, kMaxBlockFrames});
    Crossfade(done, piece);
    done += piece;
  }
  // The rest, or a run of no frames, as the switch says: the enabled port is the bypass switch
  // turned around, and travels like the VST3 one.
  if (done < n || n == 0) Process(done, n - done, !mEnabled);
}

void Lv2Plugin::ApplyParameterPorts() {
  // In index order, only what changed since the last run: the first run applies them all.
  for (int i = 0; i < ParamCount; ++i) {
    if (!mParamPorts[i] || std::isnan(*mParamPorts[i])) continue;
    const double value = PortValue(i, *mParamPorts[i]);
    if (value == mApplied[i]) continue;
    mApplied[i] = value;
    mPlug->ApplyPlainParameterChange(i, value);
  }
}

// One piece of the crossfade: processed, then mixed frame by frame with the input kept aside
// (hosts may hand the same buffer in and out), the processed signal's weight one fade step
// nearer the switch's side with every frame. The piece ends at the fade's end at the latest.
void Lv2Plugin::Crossfade(int32_t offset, int32_t n) {
  for (int c = 0; c < 2; ++c) {
    if (mAudioIn[c])
      std::copy_n(mAudioIn[c] + offset, n, mDry[c].data());
    else
      std::fill_n(mDry[c].data(), n, 0.0f);
  }
  Process(offset, n, false);
  const int32_t step = mEnabled ? 1 : -1;
  const double perStep = 1.0 / mFadeFrames;
  for (int c = 0; c < 2; ++c) {
    float* out = mAudioOut[c];
    if (!out) continue;
    out += offset;
    int32_t position = mFadePosition;
    for (int32_t i = 0; i < n; ++i) {
      position += step;
      if (position == mFadeFrames) continue;  // the processed signal as it is
      const double wet = position * perStep;
      out[i] =
          position == 0
              ? mDry[c][static_cast<size_t>(i)]
              : static_cast<float>(wet * out[i] + (1.0 - wet) * mDry[c][static_cast<size_t>(i)]);
    }
  }
  mFadePosition += step * n;
}

void Lv2Plugin::Process(int32_t offset, int32_t n, bool bypass) {
  const float* in[2];
  float* out[2];
  for (int c = 0; c < 2; ++c) {
    in[c] = mAudioIn[c] ? mAudioIn[c] + offset : nullptr;
    out[c] = mAudioOut[c] ? mAudioOut[c] + offset : nullptr;
  }
  const ParamChange change{IPlugAdapterCore::kBypassId, bypass ? 1.0 : 0.0};
  HostBlock block;
  block.numSamples = n;
  block.doublePrecision = false;
  block.numInputs = 2;
  block.in32 = in;
  block.numOutputs = 2;
  block.out32 = out;
  block.changes = &change;
  block.numChanges = 1;
  mPlug->ProcessHostBlock(block);
  // An empty block measures nothing: the figure still published is an earlier run's.
  if (n == 0) return;
  for (int c = 0; c < 2; ++c)
    mReductionDb[c] = std::max(mReductionDb[c], mPlug->GetGainReductionDb(c));
}

Lv2Plugin* Self(LV2_Handle handle) {
  return static_cast<Lv2Plugin*>(handle);
}

// [Instantiation] Null for a rate the plug-in cannot run at, or when memory runs out.
LV2_Handle Instantiate(const LV2_Descriptor*, double rate, const char*,
                       const LV2_Feature* const*) noexcept {
  return Guarded<LV2_Handle>(nullptr, [&] { return new Lv2Plugin(rate); });
}

// [Audio] Only records where the port is; run reads it.
void ConnectPort(LV2_Handle handle, uint32_t port, void* data) noexcept {
  Self(handle)->Connect(port, data);
}

// [Instantiation] Starts afresh when activated again.
void Activate(LV2_Handle handle) noexcept {
  Guarded([&] { Self(handle)->Activate(); });
}

// [Audio] Silence in the outputs if the run fails; the output ports are written either way.
void Run(LV2_Handle handle, uint32_t frames) noexcept {
  Lv2Plugin& self = *Self(handle);
  GuardedRun(self.AudioOutputs(), frames, [&] { self.Run(frames); });
  self.WriteOutputPorts();
}

// [Instantiation]
void Deactivate(LV2_Handle handle) noexcept {
  Guarded([&] { Self(handle)->Deactivate(); });
}

// [Instantiation]
void Cleanup(LV2_Handle handle) noexcept {
  Guarded([&] {
    std::lock_guard<std::mutex> lock(IPlugBase::CreationLock());
    delete Self(handle);
  });
}

// [Discovery] No extension data.
const void* ExtensionData(const char*) noexcept {
  return nullptr;
}

}  // namespace
}  // namespace lv2host

// [Discovery]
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
