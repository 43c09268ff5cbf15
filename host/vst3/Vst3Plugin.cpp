#include "host/vst3/Vst3Plugin.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "framework/graphics/IGraphics.h"
#include "host/vst3/Vst3Identity.h"
#include "host/vst3/Vst3PlugView.h"
#include "host/vst3/Vst3Strings.h"

namespace vst3host {

using namespace vst3;

namespace {

// The host's stream seen as the framework's byte source and sink.
class StreamSource final : public ByteSource {
public:
  explicit StreamSource(IBStream* stream) : mStream(stream) {}
  bool Read(void* dst, int32_t n, int32_t* bytesRead) override {
    int32 got = 0;
    const tresult r = mStream->read(dst, n, &got);
    // Never trust a count the request cannot hold.
    got = std::clamp<int32>(got, 0, std::max<int32>(n, 0));
    if (bytesRead) *bytesRead = got;
    return r == kResultOk;
  }

private:
  IBStream* mStream;
};

class StreamSink final : public ByteSink {
public:
  explicit StreamSink(IBStream* stream) : mStream(stream) {}
  bool Write(const void* src, int32_t n) override {
    int32 written = 0;
    // The ABI takes a non-const buffer; a stream only reads from it.
    const tresult r = mStream->write(const_cast<void*>(src), n, &written);
    return r == kResultOk && written == n;
  }

private:
  IBStream* mStream;
};

constexpr int32 kBusChannels = 2;

}  // namespace

Vst3Plugin::Vst3Plugin(std::unique_ptr<IPlugVST3> plug) noexcept : mPlug(std::move(plug)) {}

Vst3Plugin::~Vst3Plugin() {
  mPlug->SetHostCallbacks(nullptr);
  ReleaseHostObjects();
}

tresult Vst3Plugin::queryInterface(const TUID iid, void** obj) noexcept {
  if (obj == nullptr) return kInvalidArgument;
  *obj = nullptr;
  if (iid == nullptr) return kInvalidArgument;
  void* found = nullptr;
  if (FUnknown::iid.matches(iid) || IPluginBase::iid.matches(iid) || IComponent::iid.matches(iid))
    found = static_cast<IComponent*>(this);
  else if (IAudioProcessor::iid.matches(iid))
    found = static_cast<IAudioProcessor*>(this);
  else if (IEditController::iid.matches(iid))
    found = static_cast<IEditController*>(this);
  else if (IUnitInfo::iid.matches(iid))
    found = static_cast<IUnitInfo*>(this);
  else if (IConnectionPoint::iid.matches(iid))
    found = static_cast<IConnectionPoint*>(this);
  if (found == nullptr) return kNoInterface;
  addRef();
  *obj = found;
  return kResultOk;
}

uint32 Vst3Plugin::addRef() noexcept {
  return mRefCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32 Vst3Plugin::release() noexcept {
  const uint32 left = mRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) delete this;
  return left;
}

tresult Vst3Plugin::initialize(FUnknown* context) noexcept {
  try {
    {
      std::lock_guard<std::mutex> lock(mHostMutex);
      if (mHostContext == nullptr && context != nullptr) {
        context->addRef();
        mHostContext = context;
      }
    }
    const bool wasInitialized = mPlug->IsInitialized();
    if (!wasInitialized) {
      mInputBusActive = true;
      mOutputBusActive = true;
    }
    return mPlug->Initialize() ? kResultOk : kResultFalse;
  } catch (...) {
    return kInternalError;
  }
}

tresult Vst3Plugin::terminate() noexcept {
  try {
    mPlug->SetHostCallbacks(nullptr);
    mPlug->Terminate();
    ReleaseHostObjects();
    return kResultOk;
  } catch (...) {
    return kInternalError;
  }
}

void Vst3Plugin::ReleaseHostObjects() noexcept {
  FUnknown* context = nullptr;
  IComponentHandler* handler = nullptr;
  {
    std::lock_guard<std::mutex> lock(mHostMutex);
    context = std::exchange(mHostContext, nullptr);
    handler = std::exchange(mHandler, nullptr);
    mPeer = nullptr;
  }
  // Outside the lock: a host object's release may call back into us.
  try {
    if (handler) handler->release();
    if (context) context->release();
  } catch (...) {}
}

tresult Vst3Plugin::getControllerClassId(TUID) noexcept {
  return kNotImplemented;
}
tresult Vst3Plugin::setIoMode(IoMode) noexcept {
  return kNotImplemented;
}
tresult Vst3Plugin::getRoutingInfo(RoutingInfo&, RoutingInfo&) noexcept {
  return kNotImplemented;
}

bool Vst3Plugin::IsMainAudioBus(MediaType type, BusDirection dir, int32 index) noexcept {
  return type == kAudio && (dir == kInput || dir == kOutput) && index == 0;
}

int32 Vst3Plugin::getBusCount(MediaType type, BusDirection dir) noexcept {
  // Buses exist once the instance is initialised; there are no event buses.
  if (!mPlug->IsInitialized() || type != kAudio) return 0;
  return (dir == kInput || dir == kOutput) ? 1 : 0;
}

tresult Vst3Plugin::getBusInfo(MediaType type, BusDirection dir, int32 index,
                               BusInfo& bus) noexcept {
  if (!mPlug->IsInitialized() || !IsMainAudioBus(type, dir, index)) return kInvalidArgument;
  std::memset(&bus, 0, sizeof bus);
  bus.mediaType = kAudio;
  bus.direction = dir;
  bus.channelCount = kBusChannels;
  CopyUtf8ToUtf16(dir == kInput ? kInputBusName : kOutputBusName, bus.name, 128);
  bus.busType = kMain;
  bus.flags = BusInfo::kDefaultActive;
  return kResultOk;
}

tresult Vst3Plugin::activateBus(MediaType type, BusDirection dir, int32 index,
                                TBool state) noexcept {
  if (!mPlug->IsInitialized() || !IsMainAudioBus(type, dir, index)) return kInvalidArgument;
  (dir == kInput ? mInputBusActive : mOutputBusActive).store(state != 0);
  return kResultOk;
}

tresult Vst3Plugin::setActive(TBool state) noexcept {
  try {
    return mPlug->SetActive(state != 0) ? kResultOk : kResultFalse;
  } catch (...) {
    return kInternalError;
  }
}

tresult Vst3Plugin::getState(IBStream* state) noexcept {
  if (state == nullptr) return kInvalidArgument;
  try {
    StreamSink sink(state);
    return mPlug->SaveState(sink) ? kResultOk : kResultFalse;
  } catch (...) {
    return kInternalError;
  }
}

tresult Vst3Plugin::setState(IBStream* state) noexcept {
  if (state == nullptr) return kInvalidArgument;
  try {
    StreamSource source(state);
    return mPlug->LoadState(source) ? kResultOk : kResultFalse;
  } catch (...) {
    return kInternalError;
  }
}

tresult Vst3Plugin::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                       SpeakerArrangement* outputs, int32 numOuts) noexcept {
  if (numIns < 0 || numOuts < 0 || (numIns > 0 && inputs == nullptr) ||
      (numOuts > 0 && outputs == nullptr))
    return kInvalidArgument;
  try {
    const int nIn = numIns > 0 ? speaker::count(inputs[0]) : 0;
    const int nOut = numOuts > 0 ? speaker::count(outputs[0]) : 0;
    if (!mPlug->LegalIO(nIn, nOut)) return kResultFalse;
    // The buses stay stereo; the pair only fits when the host offers one input bus.
    return numIns == 1 ? kResultOk : kResultFalse;
  } catch (...) {
    return kInternalError;
  }
}

tresult Vst3Plugin::getBusArrangement(BusDirection dir, int32 index,
                                      SpeakerArrangement& arr) noexcept {
  if (!IsMainAudioBus(kAudio, dir, index)) return kInvalidArgument;
  arr = speaker::kStereo;
  return kResultOk;
}

tresult Vst3Plugin::canProcessSampleSize(int32 symbolicSampleSize) noexcept {
  return (symbolicSampleSize == kSample32 || symbolicSampleSize == kSample64) ? kResultOk
                                                                              : kResultFalse;
}

uint32 Vst3Plugin::getLatencySamples() noexcept {
  return static_cast<uint32>(std::max(0, mPlug->GetLatency()));
}
uint32 Vst3Plugin::getTailSamples() noexcept {
  return 0;
}

tresult Vst3Plugin::setupProcessing(ProcessSetup& setup) noexcept {
  int32 bits = 0;
  if (setup.symbolicSampleSize == kSample32)
    bits = 32;
  else if (setup.symbolicSampleSize == kSample64)
    bits = 64;
  else
    return kResultFalse;
  try {
    return mPlug->SetupProcessing(bits, setup.sampleRate, setup.maxSamplesPerBlock,
                                  setup.processMode)
               ? kResultOk
               : kResultFalse;
  } catch (...) {
    return kInternalError;
  }
}

tresult Vst3Plugin::setProcessing(TBool) noexcept {
  return kResultOk;
}

void Vst3Plugin::WriteSilence(const ProcessData& data) noexcept {
  if (data.numSamples <= 0 || data.numOutputs <= 0 || data.outputs == nullptr) return;
  const bool dbl = data.symbolicSampleSize == kSample64;
  if (!dbl && data.symbolicSampleSize != kSample32) return;  // cannot know what the buffers hold
  const AudioBusBuffers& out = data.outputs[0];
  if (out.channelBuffers32 == nullptr) return;
  const auto n = static_cast<std::size_t>(data.numSamples);
  for (int32 c = 0; c < out.numChannels; ++c) {
    if (dbl && out.channelBuffers64[c]) std::fill_n(out.channelBuffers64[c], n, 0.0);
    if (!dbl && out.channelBuffers32[c]) std::fill_n(out.channelBuffers32[c], n, 0.0f);
  }
}

tresult Vst3Plugin::process(ProcessData& data) noexcept {
  try {
    if (!mPlug->IsInitialized()) {
      WriteSilence(data);
      return kNotInitialized;
    }
    const bool dbl = mPlug->GetProcessSetup().sampleSizeBits == 64;
    // Buffers of another sample size than the set-up announced cannot be read
    // as announced without running past their end. A flush of no samples reads
    // no buffers, so whatever size it names its changes still count.
    if (data.numSamples < 0 ||
        (data.numSamples > 0 && data.symbolicSampleSize != (dbl ? kSample64 : kSample32))) {
      WriteSilence(data);
      return kInvalidArgument;
    }

    HostBlock block;
    block.numSamples = data.numSamples;
    block.doublePrecision = dbl;
    if (data.numInputs > 0 && data.inputs != nullptr) {
      const AudioBusBuffers& in = data.inputs[0];
      if (in.numChannels > 0 && in.channelBuffers32 != nullptr) {
        block.numInputs = in.numChannels;
        if (dbl)
          block.in64 = in.channelBuffers64;
        else
          block.in32 = in.channelBuffers32;
      }
    }
    AudioBusBuffers* out =
        (data.numOutputs > 0 && data.outputs != nullptr) ? &data.outputs[0] : nullptr;
    if (out != nullptr && out->numChannels > 0 && out->channelBuffers32 != nullptr) {
      block.numOutputs = out->numChannels;
      if (dbl)
        block.out64 = out->channelBuffers64;
      else
        block.out32 = out->channelBuffers32;
    }
    block.outputActive = mOutputBusActive.load(std::memory_order_relaxed);

    // Only the last point of each queue counts. Changes beyond one batch go
    // ahead in blocks of no samples, in the host's order; the instance lock is held
    // across all of them so that no restore lands between two batches of one block.
    IPlugBase::ScopedLock lock(*mPlug);
    int32 pending = 0;
    bool ok = true;
    if (IParameterChanges* changes = data.inputParameterChanges) {
      const int32 nQueues = changes->getParameterCount();
      const auto nParams = static_cast<ParamID>(mPlug->NParams());
      for (int32 q = 0; q < nQueues; ++q) {
        IParamValueQueue* queue = changes->getParameterData(q);
        if (queue == nullptr) continue;
        const ParamID id = queue->getParameterId();
        if (id >= nParams && id != kPresetParamId && id != kBypassParamId) continue;
        const int32 points = queue->getPointCount();
        if (points <= 0) continue;
        int32 offset = 0;
        ParamValue value = 0.0;
        if (queue->getPoint(points - 1, offset, value) != kResultOk) continue;
        if (pending == kChangeBatch) {
          HostBlock flush;
          flush.doublePrecision = dbl;
          flush.changes = mChanges.data();
          flush.numChanges = pending;
          ok = mPlug->ProcessHostBlock(flush) && ok;
          pending = 0;
        }
        mChanges[static_cast<std::size_t>(pending++)] = ParamChange{id, value};
      }
    }
    block.changes = mChanges.data();
    block.numChanges = pending;

    ok = mPlug->ProcessHostBlock(block) && ok;
    if (block.numOutputs > 0 && block.outputActive && block.numSamples > 0) out->silenceFlags = 0;
    return ok ? kResultOk : kInternalError;
  } catch (...) {
    WriteSilence(data);
    return kInternalError;
  }
}

tresult Vst3Plugin::setComponentState(IBStream* state) noexcept {
  // The component is this object: its setState has applied the state already.
  return state == nullptr ? kInvalidArgument : kResultOk;
}

int32 Vst3Plugin::getParameterCount() noexcept {
  try {
    return mPlug->IsInitialized() ? mPlug->ExportedParameterCount() : 0;
  } catch (...) {
    return 0;
  }
}

tresult Vst3Plugin::getParameterInfo(int32 paramIndex, ParameterInfo& info) noexcept {
  try {
    const ExportedParameter* p =
        mPlug->IsInitialized() ? mPlug->ExportedParameterAt(paramIndex) : nullptr;
    if (p == nullptr) return kInvalidArgument;
    std::memset(&info, 0, sizeof info);
    info.id = p->id;
    CopyUtf8ToUtf16(p->title, info.title, 128);
    CopyUtf8ToUtf16(std::string(), info.shortTitle, 128);
    CopyUtf8ToUtf16(p->units, info.units, 128);
    info.stepCount = p->stepCount;
    info.defaultNormalizedValue = p->defaultNormalized;
    info.unitId = p->unitId;
    info.flags = p->flags;
    return kResultOk;
  } catch (...) {
    return kInternalError;
  }
}

tresult Vst3Plugin::getParamStringByValue(ParamID id, ParamValue valueNormalized,
                                          String128 string) noexcept {
  if (string == nullptr) return kInvalidArgument;
  try {
    std::string text;
    if (!mPlug->NormalizedToText(id, valueNormalized, text)) return kResultFalse;
    CopyUtf8ToUtf16(text, string, 128);
    return kResultOk;
  } catch (...) {
    return kInternalError;
  }
}

tresult Vst3Plugin::getParamValueByString(ParamID id, TChar* string,
                                          ParamValue& valueNormalized) noexcept {
  if (string == nullptr) return kInvalidArgument;
  try {
    const std::string text = Utf16ToUtf8(string, 128);
    double n = 0.0;
    if (!mPlug->TextToNormalized(id, text.c_str(), n)) return kResultFalse;
    valueNormalized = n;
    return kResultOk;
  } catch (...) {
    return kInternalError;
  }
}

ParamValue Vst3Plugin::normalizedParamToPlain(ParamID id, ParamValue valueNormalized) noexcept {
  try {
    return mPlug->NormalizedToPlain(id, valueNormalized);
  } catch (...) {
    return valueNormalized;
  }
}

ParamValue Vst3Plugin::plainParamToNormalized(ParamID id, ParamValue plainValue) noexcept {
  try {
    return mPlug->PlainToNormalized(id, plainValue);
  } catch (...) {
    return plainValue;
  }
}

ParamValue Vst3Plugin::getParamNormalized(ParamID id) noexcept {
  try {
    return mPlug->GetNormalized(id);
  } catch (...) {
    return 0.0;
  }
}

tresult Vst3Plugin::setParamNormalized(ParamID id, ParamValue value) noexcept {
  if (std::isnan(value)) return kInvalidArgument;
  try {
    return mPlug->SetNormalized(id, value) ? kResultOk : kResultFalse;
  } catch (...) {
    return kInternalError;
  }
}

tresult Vst3Plugin::setComponentHandler(IComponentHandler* handler) noexcept {
  IComponentHandler* old = nullptr;
  {
    std::lock_guard<std::mutex> lock(mHostMutex);
    if (handler == mHandler) return kResultOk;
    if (handler) handler->addRef();
    old = std::exchange(mHandler, handler);
  }
  mPlug->SetHostCallbacks(handler ? static_cast<IHostCallbacks*>(this) : nullptr);
  try {
    if (old) old->release();
  } catch (...) {}
  return kResultOk;
}

IPlugView* Vst3Plugin::createView(FIDString name) noexcept {
  try {
    if (!name || std::strcmp(name, "editor") != 0) return nullptr;
    IGraphics* editor = GetEditor(*mPlug);
    return editor ? new Vst3PlugView(*this, *editor) : nullptr;
  } catch (...) {
    return nullptr;
  }
}

IComponentHandler* Vst3Plugin::AcquireHandler() noexcept {
  std::lock_guard<std::mutex> lock(mHostMutex);
  if (mHandler) mHandler->addRef();
  return mHandler;
}

void Vst3Plugin::BeginEdit(int paramIdx) {
  if (IComponentHandler* h = AcquireHandler()) {
    h->beginEdit(static_cast<ParamID>(paramIdx));
    h->release();
  }
}

void Vst3Plugin::PerformEdit(int paramIdx, double normalized) {
  if (IComponentHandler* h = AcquireHandler()) {
    h->performEdit(static_cast<ParamID>(paramIdx), normalized);
    h->release();
  }
}

void Vst3Plugin::EndEdit(int paramIdx) {
  if (IComponentHandler* h = AcquireHandler()) {
    h->endEdit(static_cast<ParamID>(paramIdx));
    h->release();
  }
}

// A host without IComponentHandler3, or one that answers no menu, leaves the press to the
// control. The editor calls this from its mouse handling without the instance lock, so the
// host may run its menu (even modally) and call back into us.
bool Vst3Plugin::PopupContextMenu(int paramIdx, int x, int y) noexcept {
  IPlugView* view = mInputView.load();
  if (view == nullptr || paramIdx < 0) return false;
  IComponentHandler* handler = AcquireHandler();
  if (handler == nullptr) return false;
  bool shown = false;
  try {
    void* found = nullptr;
    if (handler->queryInterface(IComponentHandler3::iid.tuid(), &found) == kResultOk && found) {
      auto* handler3 = static_cast<IComponentHandler3*>(found);
      const ParamID id = static_cast<ParamID>(paramIdx);
      if (IContextMenu* menu = handler3->createContextMenu(view, &id)) {
        // Some hosts (JUCE's hosting among them) hand the menu out without counting a
        // reference for us and free it once popup's own reference goes. Holding one across
        // popup keeps it alive either way; the host's reference is released only when the
        // count shows there was one, so an unclear count leaks a menu rather than crashing.
        const uint32 refs = menu->addRef();
        menu->popup(x, y);
        menu->release();
        if (refs >= 2) menu->release();
        shown = true;
      }
      handler3->release();
    }
  } catch (...) {}
  handler->release();
  return shown;
}

int32 Vst3Plugin::getUnitCount() noexcept {
  return 1;
}

tresult Vst3Plugin::getUnitInfo(int32 unitIndex, UnitInfo& info) noexcept {
  if (unitIndex != 0) return kInvalidArgument;
  std::memset(&info, 0, sizeof info);
  info.id = kRootUnitId;
  info.parentUnitId = kNoParentUnitId;
  CopyUtf8ToUtf16(kRootUnitName, info.name, 128);
  info.programListId = kNoProgramListId;
  return kResultOk;
}

int32 Vst3Plugin::getProgramListCount() noexcept {
  return 0;
}

tresult Vst3Plugin::getProgramListInfo(int32 listIndex, ProgramListInfo& info) noexcept {
  if (listIndex != 0) return kInvalidArgument;
  std::memset(&info, 0, sizeof info);
  info.id = static_cast<ProgramListID>(kPresetParamId);
  CopyUtf8ToUtf16(kProgramListName, info.name, 128);
  info.programCount = mPlug->NPresets();
  return kResultOk;
}

tresult Vst3Plugin::getProgramName(ProgramListID, int32 programIndex, String128 name) noexcept {
  if (name == nullptr) return kInvalidArgument;
  try {
    const char* preset = (programIndex >= 0 && programIndex < mPlug->NPresets())
                             ? mPlug->GetPresetName(programIndex)
                             : "";
    CopyUtf8ToUtf16(preset ? preset : "", name, 128);
    return kResultOk;
  } catch (...) {
    return kInternalError;
  }
}

tresult Vst3Plugin::getProgramInfo(ProgramListID, int32, const char8*, String128) noexcept {
  return kNotImplemented;
}
tresult Vst3Plugin::hasProgramPitchNames(ProgramListID, int32) noexcept {
  return kNotImplemented;
}
tresult Vst3Plugin::getProgramPitchName(ProgramListID, int32, int16, String128) noexcept {
  return kNotImplemented;
}
UnitID Vst3Plugin::getSelectedUnit() noexcept {
  return kRootUnitId;
}
tresult Vst3Plugin::selectUnit(UnitID) noexcept {
  return kNotImplemented;
}
tresult Vst3Plugin::getUnitByBus(MediaType, BusDirection, int32, int32, UnitID&) noexcept {
  return kNotImplemented;
}
tresult Vst3Plugin::setUnitProgramData(int32, int32, IBStream*) noexcept {
  return kNotImplemented;
}

tresult Vst3Plugin::connect(IConnectionPoint* other) noexcept {
  if (other == nullptr) return kInvalidArgument;
  std::lock_guard<std::mutex> lock(mHostMutex);
  if (mPeer != nullptr && mPeer != other) return kResultFalse;
  mPeer = other;
  return kResultOk;
}

tresult Vst3Plugin::disconnect(IConnectionPoint* other) noexcept {
  if (other == nullptr) return kInvalidArgument;
  std::lock_guard<std::mutex> lock(mHostMutex);
  if (mPeer != other) return kResultFalse;
  mPeer = nullptr;
  return kResultOk;
}

tresult Vst3Plugin::notify(IMessage* message) noexcept {
  return message == nullptr ? kInvalidArgument : kResultOk;
}

}  // namespace vst3host
