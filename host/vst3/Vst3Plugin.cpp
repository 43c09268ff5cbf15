/*
 * Carries a VST3 host's calls to one plug-in instance, and the edits made in its editor back to
 * the host. Host calls set and clear lifecycle marks for initialised, set up, active and
 * processing; later calls test these marks, and an out-of-order call that is still let through is
 * noted for debug output. The process call wraps the host's buffers and parameter queues in
 * short-lived adapters and hands them over as one block, without taking mHostMutex. Saved state
 * passes through similar adapters over the host's stream. The host's handler, context and peer are
 * swapped under mHostMutex, and references to them are dropped only after it is unlocked.
 */
#include "host/vst3/Vst3Plugin.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "framework/graphics/IGraphics.h"
#include "host/vst3/Vst3Boundary.h"
#include "host/vst3/Vst3Identity.h"
#include "host/vst3/Vst3PlugView.h"
#include "host/vst3/Vst3Strings.h"

namespace vst3host {

using namespace vst3;

namespace {

// The host's stream seen as the framework's byte source and sink.
class StreamSource final : public ByteSource {
public:
  // The stream is borrowed, with no reference taken, so the adapter must not outlive the host call
  // that created it. The same holds for StreamSink.
  explicit StreamSource(IBStream* stream) : mStream(stream) {}
  // A short read still answers true when the stream reports kResultOk, so a caller learns of the
  // end of the data only from bytesRead. A request for 16 bytes that the stream claims to have
  // answered with 20 is reported as 16. For a negative n the upper bound becomes 0, because
  // std::clamp needs its bounds in order.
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

// Writing is all or nothing for the caller: 10 bytes accepted out of 16 count as a failure even if
// the stream itself answers kResultOk. That is how getState comes to report a full or refusing
// stream.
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

// The host's queues as the framework reads them: only the last point of each queue counts.
class HostQueues final : public ParamChangeSource {
public:
  // A host may pass no change list at all; Count then answers 0. Get does not repeat the null
  // test, so it may only be called with an index below Count.
  explicit HostQueues(IParameterChanges* changes) : mChanges(changes) {}
  int32_t Count() const override { return mChanges ? mChanges->getParameterCount() : 0; }
  // Answers false for an entry to be skipped: a missing or empty queue, an unreadable point, or an
  // id that CoreId does not map. A queue with 0.2 at offset 0 and 0.7 at offset 64 has two points,
  // so point 1 is read and 0.7 becomes the change; its offset is dropped, as ParamChange is built
  // from id and value alone.
  bool Get(int32_t index, ParamChange& change) const override {
    IParamValueQueue* queue = mChanges->getParameterData(index);
    if (queue == nullptr) return false;
    const int32 points = queue->getPointCount();
    int32 offset = 0;
    ParamValue value = 0.0;
    if (points <= 0 || queue->getPoint(points - 1, offset, value) != kResultOk) return false;
    uint32_t id = 0;
    if (!IPlugVST3::CoreId(queue->getParameterId(), id)) return false;
    change = ParamChange{id, value};
    return true;
  }

private:
  IParameterChanges* mChanges;
};

// The first bus of a direction, or null when there is none or it has no channels.
const AudioBusBuffers* FirstBus(int32 count, const AudioBusBuffers* buses) {
  // The count is tested before the array is touched, since a host without buses in this direction
  // may pass null.
  if (count <= 0 || buses == nullptr) return nullptr;
  const AudioBusBuffers& bus = buses[0];
  return bus.numChannels > 0 && bus.channelBuffers32 != nullptr ? &bus : nullptr;
}

// The first bus each way, read in the set-up's sample size.
HostBlock BlockOf(const ProcessData& data, bool dbl) {
  HostBlock block;
  // Taken over even when there are no buses, so a parameter flush with neither buffers nor samples
  // still makes a valid block.
  block.numSamples = data.numSamples;
  block.doublePrecision = dbl;
  if (const AudioBusBuffers* in = FirstBus(data.numInputs, data.inputs)) {
    block.numInputs = in->numChannels;
    // Only the pointer of the announced sample size is filled in and the other is null, so the
    // 32-bit and 64-bit views of a bus are never both set.
    block.in32 = dbl ? nullptr : in->channelBuffers32;
    block.in64 = dbl ? in->channelBuffers64 : nullptr;
  }
  if (const AudioBusBuffers* out = FirstBus(data.numOutputs, data.outputs)) {
    block.numOutputs = out->numChannels;
    block.out32 = dbl ? nullptr : out->channelBuffers32;
    block.out64 = dbl ? out->channelBuffers64 : nullptr;
  }
  return block;
}

}  // namespace

// The plug-in must not be null: mVst3 is initialised from *mPlug right after this, which also
// means mPlug has to stay declared before mVst3.
Vst3Plugin::Vst3Plugin(std::unique_ptr<IPlugAdapterCore> plug) noexcept : mPlug(std::move(plug)) {}

Vst3Plugin::~Vst3Plugin() {
  // The plug-in may still hold this object as its callback target if the host never called
  // terminate, so the link is cut before the handler is released.
  mPlug->SetHostCallbacks(nullptr);
  ReleaseHostObjects();
}

// Each interface is a separate base with its own address inside the object, so the pointer must be
// cast to exactly the base asked for before it becomes a void*. FUnknown and IPluginBase are
// reachable through more than one base; they are answered through IComponent, so the host gets the
// same FUnknown pointer each time it asks. On failure the host's pointer is null and no reference
// is added.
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
  return mRefCount.Add();
}

uint32 Vst3Plugin::release() noexcept {
  // This may delete the object, so nothing here may touch a member afterwards.
  return mRefCount.Release(this);
}

tresult Vst3Plugin::initialize(FUnknown* context) noexcept {
  const tresult result = GuardedResult([&] {
    {
      std::lock_guard<std::mutex> lock(mHostMutex);
      // Only the first context is kept, with one reference. A repeated initialise keeps it, so
      // there is a single reference for ReleaseHostObjects to give back.
      if (mHostContext == nullptr && context != nullptr) {
        context->addRef();
        mHostContext = context;
      }
    }
    // Both buses start active, but only on entering the initialised stage: a repeated call keeps
    // what the host chose with activateBus, while one after terminate starts afresh.
    if (!mLifecycle.Is(Vst3Lifecycle::kInitialised)) {
      mInputBusActive = true;
      mOutputBusActive = true;
    }
    const bool first = mVst3.Initialize();
    mLifecycle.Enter(Vst3Lifecycle::kInitialised);
    return first ? kResultOk : kResultFalse;
  });
  ReportMissteps();
  return result;
}

tresult Vst3Plugin::terminate() noexcept {
  const tresult result = GuardedResult([&] {
    // The plug-in must be deactivated before its Terminate runs, so a host that skipped
    // setActive(false) has that step done for it, and the misstep is noted.
    if (mLifecycle.Is(Vst3Lifecycle::kActive)) {
      mLifecycle.Note(Vst3Lifecycle::kTerminatedWhileActive);
      mPlug->SetActive(false);
    }
    // All marks go before the plug-in is taken down, so a process call that starts after this
    // answers silence and kNotInitialized instead of reaching the plug-in.
    mLifecycle.Leave(Vst3Lifecycle::kInitialised | Vst3Lifecycle::kSetUp | Vst3Lifecycle::kActive |
                     Vst3Lifecycle::kProcessing);
    // Callbacks are cut before the handler is released below, so that the editor has no route to
    // the host any more.
    mPlug->SetHostCallbacks(nullptr);
    mPlug->Terminate();
    ReleaseHostObjects();
    return kResultOk;
  });
  ReportMissteps();
  return result;
}

// Runs from both terminate and the destructor. The exchange leaves null behind, so a second run
// releases nothing twice. The peer is only forgotten, as connect took no reference to it.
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
  Guarded([&] {
    if (handler) handler->release();
    if (context) context->release();
  });
}

// A developer running a host sees what it does out of order. Never from the audio thread, which
// must not wait on a stream: what it notes is reported with the next main-thread lifecycle call
// (set-up, activation, buses, terminate at the latest).
void Vst3Plugin::ReportMissteps() noexcept {
#ifndef NDEBUG
  const uint32_t fresh = mLifecycle.TakeUnreported();
  // Walks the bits from lowest to highest: for fresh = 5 it prints bits 1 and 4 and stops at 8.
  // The test for 0 ends the loop when the top bit is set, where the shift runs out of the word and
  // 0 <= fresh would hold for ever.
  for (uint32_t bit = 1; bit != 0 && bit <= fresh; bit <<= 1)
    if (fresh & bit)
      std::fprintf(stderr, "%s: host misstep: %s\n", mPlug->Config().effectName,
                   Vst3Lifecycle::Describe(static_cast<Vst3Lifecycle::Misstep>(bit)));
#endif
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
  if (!mLifecycle.Is(Vst3Lifecycle::kInitialised) || type != kAudio) return 0;
  return (dir == kInput || dir == kOutput) ? 1 : 0;
}

tresult Vst3Plugin::getBusInfo(MediaType type, BusDirection dir, int32 index,
                               BusInfo& bus) noexcept {
  if (!mLifecycle.Is(Vst3Lifecycle::kInitialised) || !IsMainAudioBus(type, dir, index))
    return kInvalidArgument;
  // Cleared as a whole first, so that whatever is not filled in below reaches the host as zero.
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
  if (!mLifecycle.Is(Vst3Lifecycle::kInitialised) || !IsMainAudioBus(type, dir, index))
    return kInvalidArgument;
  // Only noted, not refused: the flag is atomic, and process reads the output one afresh for each
  // block.
  if (mLifecycle.Is(Vst3Lifecycle::kActive)) mLifecycle.Note(Vst3Lifecycle::kBusChangedWhileActive);
  (dir == kInput ? mInputBusActive : mOutputBusActive).store(state != 0);
  ReportMissteps();
  return kResultOk;
}

tresult Vst3Plugin::setActive(TBool state) noexcept {
  if (!mLifecycle.Is(Vst3Lifecycle::kInitialised)) return kNotInitialized;
  const tresult result = GuardedResult([&] {
    if (state) {
      // Activation without a set-up is noted but still passed on; whether it succeeds is the
      // plug-in's decision.
      if (!mLifecycle.Is(Vst3Lifecycle::kSetUp))
        mLifecycle.Note(Vst3Lifecycle::kActivatedBeforeSetUp);
    } else if (mLifecycle.Is(Vst3Lifecycle::kProcessing)) {
      mLifecycle.Note(Vst3Lifecycle::kDeactivatedWhileProcessing);
    }
    // The marks change only after the plug-in agreed. If it refuses, the lifecycle stays as it was
    // and setProcessing still sees the old stage.
    if (!mPlug->SetActive(state != 0)) return kResultFalse;
    if (state)
      mLifecycle.Enter(Vst3Lifecycle::kActive);
    else
      mLifecycle.Leave(Vst3Lifecycle::kActive | Vst3Lifecycle::kProcessing);
    return kResultOk;
  });
  ReportMissteps();
  return result;
}

tresult Vst3Plugin::getState(IBStream* state) noexcept {
  if (state == nullptr) return kInvalidArgument;
  return GuardedResult([&] {
    StreamSink sink(state);
    return mPlug->SaveState(sink) ? kResultOk : kResultFalse;
  });
}

tresult Vst3Plugin::setState(IBStream* state) noexcept {
  if (state == nullptr) return kInvalidArgument;
  return GuardedResult([&] {
    StreamSource source(state);
    return mPlug->LoadState(source) ? kResultOk : kResultFalse;
  });
}

tresult Vst3Plugin::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                       SpeakerArrangement* outputs, int32 numOuts) noexcept {
  // A null array is accepted as long as its count is 0; that request is then answered with
  // kResultFalse below, not as an invalid argument.
  if (numIns < 0 || numOuts < 0 || (numIns > 0 && inputs == nullptr) ||
      (numOuts > 0 && outputs == nullptr))
    return kInvalidArgument;
  const tresult result = GuardedResult([&] {
    if (mLifecycle.Is(Vst3Lifecycle::kActive))
      mLifecycle.Note(Vst3Lifecycle::kBusChangedWhileActive);
    // Exactly the bus table: one stereo bus each way. The buses stay stereo whatever is asked.
    const bool table = numIns == 1 && numOuts == 1 && inputs[0] == speaker::kStereo &&
                       outputs[0] == speaker::kStereo;
    // Both counts are compared before either array is indexed, so a null array with count 0 is not
    // read. Mono in and stereo out, for example, gives kResultFalse, and the host can ask
    // getBusArrangement for what is really in place.
    return table ? kResultOk : kResultFalse;
  });
  ReportMissteps();
  return result;
}

tresult Vst3Plugin::getBusArrangement(BusDirection dir, int32 index,
                                      SpeakerArrangement& arr) noexcept {
  // Needs no initialised instance, unlike getBusInfo, because the answer is fixed.
  if (!IsMainAudioBus(kAudio, dir, index)) return kInvalidArgument;
  arr = speaker::kStereo;
  return kResultOk;
}

tresult Vst3Plugin::canProcessSampleSize(int32 symbolicSampleSize) noexcept {
  return (symbolicSampleSize == kSample32 || symbolicSampleSize == kSample64) ? kResultOk
                                                                              : kResultFalse;
}

uint32 Vst3Plugin::getLatencySamples() noexcept {
  // A negative latency is raised to 0 first; cast directly, -1 would reach the host as 4294967295
  // samples.
  return static_cast<uint32>(std::max(0, mPlug->GetLatency()));
}
uint32 Vst3Plugin::getTailSamples() noexcept {
  return 0;
}

tresult Vst3Plugin::setupProcessing(ProcessSetup& setup) noexcept {
  if (!mLifecycle.Is(Vst3Lifecycle::kInitialised)) return kNotInitialized;
  // The audio thread reads the sample size and the conversion buffers without asking.
  if (mLifecycle.Is(Vst3Lifecycle::kProcessing)) return kResultFalse;
  int32 bits = 0;
  if (setup.symbolicSampleSize == kSample32)
    bits = 32;
  else if (setup.symbolicSampleSize == kSample64)
    bits = 64;
  else
    return kResultFalse;
  const tresult result = GuardedResult([&] {
    if (mLifecycle.Is(Vst3Lifecycle::kActive)) mLifecycle.Note(Vst3Lifecycle::kSetUpWhileActive);
    // A refused set-up leaves the lifecycle untouched: a first one does not count as set up, and
    // after an earlier success that mark remains.
    if (!mVst3.SetupProcessing(bits, setup.sampleRate, setup.maxSamplesPerBlock, setup.processMode))
      return kResultFalse;
    mLifecycle.Enter(Vst3Lifecycle::kSetUp);
    return kResultOk;
  });
  ReportMissteps();
  return result;
}

// Changes only the lifecycle mark; the plug-in is not told. Stopping is accepted at any stage once
// initialised, even when nothing was running, but starting needs a successful setActive first.
tresult Vst3Plugin::setProcessing(TBool state) noexcept {
  if (!mLifecycle.Is(Vst3Lifecycle::kInitialised)) return kNotInitialized;
  if (!state) {
    mLifecycle.Leave(Vst3Lifecycle::kProcessing);
    return kResultOk;
  }
  if (!mLifecycle.Is(Vst3Lifecycle::kActive)) return kResultFalse;
  mLifecycle.Enter(Vst3Lifecycle::kProcessing);
  return kResultOk;
}

tresult Vst3Plugin::process(ProcessData& data) noexcept {
  return GuardedProcess(data, [&] {
    if (!mLifecycle.Is(Vst3Lifecycle::kInitialised)) {
      WriteSilence(data);
      return kNotInitialized;
    }
    // Noted but processed all the same. It is not printed from here, as this is the audio thread;
    // the next main-thread call that reports will pick it up.
    if (!mLifecycle.Is(Vst3Lifecycle::kProcessing))
      mLifecycle.Note(Vst3Lifecycle::kProcessedOutsideProcessing);
    // The set-up decides the sample size, not the block. With 64 bits set up, a block of 128
    // samples is read as 1024 bytes per channel, while a 32-bit buffer holds only 512, hence the
    // comparison that follows.
    const bool dbl = mPlug->GetProcessSetup().sampleSizeBits == 64;
    // Buffers of another sample size than the set-up announced cannot be read as announced
    // without running past their end. A flush of no samples reads no buffers, so whatever size
    // it names its changes still count.
    if (data.numSamples < 0 ||
        (data.numSamples > 0 && data.symbolicSampleSize != (dbl ? kSample64 : kSample32))) {
      WriteSilence(data);
      return kInvalidArgument;
    }
    HostBlock block = BlockOf(data, dbl);
    // Relaxed order is enough, because the flag stands alone and publishes no other data.
    block.outputActive = mOutputBusActive.load(std::memory_order_relaxed);
    // Every queue's last point, in the host's order, however many queues there are.
    const HostQueues queues(data.inputParameterChanges);
    // The block points at a local object, so the change source is valid only until this call
    // returns.
    block.changeSource = &queues;
    const bool ok = mPlug->ProcessHostBlock(block);
    // BlockOf takes numOutputs from a first output bus it found present, so outputs[0] exists
    // here. Clearing the flags tells the host to treat no channel as silent, even if it left bits
    // set from before.
    if (block.numOutputs > 0 && block.outputActive && block.numSamples > 0)
      data.outputs[0].silenceFlags = 0;
    return ok ? kResultOk : kInternalError;
  });
}

tresult Vst3Plugin::setComponentState(IBStream* state) noexcept {
  return state == nullptr ? kInvalidArgument : kResultOk;
}

int32 Vst3Plugin::getParameterCount() noexcept {
  return Guarded<int32>(0, [&] {
    return mLifecycle.Is(Vst3Lifecycle::kInitialised) ? mVst3.ExportedParameterCount() : 0;
  });
}

tresult Vst3Plugin::getParameterInfo(int32 paramIndex, ParameterInfo& info) noexcept {
  return GuardedResult([&] {
    const ExportedParameter* p = mLifecycle.Is(Vst3Lifecycle::kInitialised)
                                     ? mVst3.ExportedParameterAt(paramIndex)
                                     : nullptr;
    if (p == nullptr) return kInvalidArgument;
    std::memset(&info, 0, sizeof info);
    // The host names the parameter by this id in its later calls; paramIndex is only a position in
    // the exported list.
    info.id = p->id;
    CopyUtf8ToUtf16(p->title, info.title, 128);
    CopyUtf8ToUtf16(std::string(), info.shortTitle, 128);
    CopyUtf8ToUtf16(p->units, info.units, 128);
    info.stepCount = p->stepCount;
    info.defaultNormalizedValue = p->defaultNormalized;
    info.unitId = p->unitId;
    info.flags = p->flags;
    return kResultOk;
  });
}

tresult Vst3Plugin::getParamStringByValue(ParamID id, ParamValue valueNormalized,
                                          String128 string) noexcept {
  if (string == nullptr) return kInvalidArgument;
  return GuardedResult([&] {
    std::string text;
    // On failure the host's buffer is left as it was.
    if (!mVst3.NormalizedToText(id, valueNormalized, text)) return kResultFalse;
    CopyUtf8ToUtf16(text, string, 128);
    return kResultOk;
  });
}

tresult Vst3Plugin::getParamValueByString(ParamID id, TChar* string,
                                          ParamValue& valueNormalized) noexcept {
  if (string == nullptr) return kInvalidArgument;
  return GuardedResult([&] {
    const std::string text = Utf16ToUtf8(string, 128);
    double n = 0.0;
    // Parsed into a local first, so the host's value is overwritten only when the text was
    // understood.
    if (!mVst3.TextToNormalized(id, text.c_str(), n)) return kResultFalse;
    valueNormalized = n;
    return kResultOk;
  });
}

ParamValue Vst3Plugin::normalizedParamToPlain(ParamID id, ParamValue valueNormalized) noexcept {
  return Guarded(valueNormalized, [&] { return mVst3.NormalizedToPlain(id, valueNormalized); });
}

ParamValue Vst3Plugin::plainParamToNormalized(ParamID id, ParamValue plainValue) noexcept {
  return Guarded(plainValue, [&] { return mVst3.PlainToNormalized(id, plainValue); });
}

ParamValue Vst3Plugin::getParamNormalized(ParamID id) noexcept {
  return Guarded(0.0, [&] { return mVst3.GetNormalized(id); });
}

tresult Vst3Plugin::setParamNormalized(ParamID id, ParamValue value) noexcept {
  // NaN is stopped before the parameter code sees it and gets a different answer from an unknown
  // id.
  if (std::isnan(value)) return kInvalidArgument;
  return GuardedResult([&] { return mVst3.SetNormalized(id, value) ? kResultOk : kResultFalse; });
}

tresult Vst3Plugin::setComponentHandler(IComponentHandler* handler) noexcept {
  IComponentHandler* old = nullptr;
  {
    std::lock_guard<std::mutex> lock(mHostMutex);
    // Setting the same handler again must not add a second reference, since only one is ever
    // released. This also covers null while none is set.
    if (handler == mHandler) return kResultOk;
    if (handler) handler->addRef();
    old = std::exchange(mHandler, handler);
  }
  // The plug-in is switched over before the old handler is released. Its callbacks go to this
  // object, not to the handler itself, so replacing one handler by another needs no other change
  // in the plug-in.
  mPlug->SetHostCallbacks(handler ? static_cast<IHostCallbacks*>(this) : nullptr);
  Guarded([&] {
    if (old) old->release();
  });
  return kResultOk;
}

IPlugView* Vst3Plugin::createView(FIDString name) noexcept {
  return Guarded<IPlugView*>(nullptr, [&]() -> IPlugView* {
    if (!name || std::strcmp(name, "editor") != 0) return nullptr;
    // A plug-in without an editor gives null here, and the host gets no view. Views made by
    // repeated calls all refer to this same editor.
    IGraphics* editor = GetEditor(*mPlug);
    return editor ? new Vst3PlugView(*this, *editor) : nullptr;
  });
}

IComponentHandler* Vst3Plugin::AcquireHandler() noexcept {
  // Reading the pointer and adding the reference must happen under one lock; otherwise
  // setComponentHandler could release the handler in between. The caller has to release what it
  // gets.
  std::lock_guard<std::mutex> lock(mHostMutex);
  if (mHandler) mHandler->addRef();
  return mHandler;
}

// The host is called after AcquireHandler has dropped the lock. It may call straight back, for
// instance into setComponentHandler, which locks the same non-recursive mutex. The index goes out
// unchanged as the ParamID. Each of the three edit callbacks fetches the handler anew, so an edit
// can end on a newer handler than it began on, and without a handler it is silently dropped.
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
  // Null unless a view is handling input at this moment, so a press that comes from elsewhere
  // opens no host menu.
  IPlugView* view = mInputView.load();
  if (view == nullptr || paramIdx < 0) return false;
  IComponentHandler* handler = AcquireHandler();
  if (handler == nullptr) return false;
  const bool shown = Guarded(false, [&] {
    void* found = nullptr;
    if (handler->queryInterface(IComponentHandler3::iid.tuid(), &found) != kResultOk || !found)
      return false;
    auto* handler3 = static_cast<IComponentHandler3*>(found);
    const ParamID id = static_cast<ParamID>(paramIdx);
    bool opened = false;
    // The id is passed by address and lives only in this scope.
    if (IContextMenu* menu = handler3->createContextMenu(view, &id)) {
      // Some hosts (JUCE's hosting among them) hand the menu out without counting a reference
      // for us and free it once popup's own reference goes. Holding one across popup keeps it
      // alive either way; the host's reference is released only when the count shows there
      // was one, so an unclear count leaks a menu rather than crashing.
      const uint32 refs = menu->addRef();
      menu->popup(x, y);
      menu->release();
      // A host that counted a reference for us makes addRef above answer at least 2, so both are
      // given back. An answer of 1 means ours was the only one, and a second release would touch a
      // freed menu.
      if (refs >= 2) menu->release();
      // True as soon as the menu was put up, whether or not the user picked an entry, so that the
      // control does not act on the same press.
      opened = true;
    }
    handler3->release();
    return opened;
  });
  // Placed after the guard, so the handler's reference is given back even when the host's menu
  // code throws.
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
  return GuardedResult([&] {
    // The index is checked before the plug-in is asked: with 8 presets, 0 to 7 give names, while
    // -1 and 8 give an empty name and still kResultOk. The list id is ignored.
    const char* preset = (programIndex >= 0 && programIndex < mPlug->NPresets())
                             ? mPlug->GetPresetName(programIndex)
                             : "";
    CopyUtf8ToUtf16(preset ? preset : "", name, 128);
    return kResultOk;
  });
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
  // Connecting the same peer twice succeeds and changes nothing; a different one must wait for
  // disconnect.
  if (mPeer != nullptr && mPeer != other) return kResultFalse;
  mPeer = other;
  return kResultOk;
}

tresult Vst3Plugin::disconnect(IConnectionPoint* other) noexcept {
  if (other == nullptr) return kInvalidArgument;
  std::lock_guard<std::mutex> lock(mHostMutex);
  // Also covers a disconnect with no peer recorded, as null never equals the non-null argument.
  if (mPeer != other) return kResultFalse;
  mPeer = nullptr;
  return kResultOk;
}

tresult Vst3Plugin::notify(IMessage* message) noexcept {
  // Messages are accepted and dropped, so a peer that sends one sees no error.
  return message == nullptr ? kInvalidArgument : kResultOk;
}

}  // namespace vst3host
