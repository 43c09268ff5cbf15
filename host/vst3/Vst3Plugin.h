#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "framework/IPlugAdapterCore.h"
#include "host/vst3/IPlugVST3.h"
#include "host/vst3/Vst3Lifecycle.h"
#include "host/vst3/Vst3RefCount.h"
#include "host/vst3/abi/component.h"
#include "host/vst3/abi/controller.h"

// The one object a host creates from the factory: component, audio processor, edit controller,
// unit information and connection point at once. Every method is a noexcept trampoline: it
// checks its arguments and the instance's lifecycle, forwards to the plug-in's adapter core or,
// for parameters, to its VST3 face (IPlugVST3) and answers a result code; an exception becomes
// kInternalError (kOutOfMemory for a failed allocation) unless the line above the method names
// another answer. No behaviour of the plug-in lives here.
//
// Each method's line names the thread the host may call it on: "main" is the host's UI thread,
// "audio" its processing thread, "any" either, also at the same time as the others.
namespace vst3host {

class Vst3Plugin final : public vst3::IComponent,
                         public vst3::IAudioProcessor,
                         public vst3::IEditController,
                         public vst3::IUnitInfo,
                         public vst3::IConnectionPoint,
                         private IHostCallbacks {
public:
  // Takes ownership of the plug-in. The new object holds one reference.
  explicit Vst3Plugin(std::unique_ptr<IPlugAdapterCore> plug) noexcept;
  ~Vst3Plugin() override;

  Vst3Plugin(const Vst3Plugin&) = delete;
  Vst3Plugin& operator=(const Vst3Plugin&) = delete;

  // FUnknown, shared by every base.
  // [any] kNoInterface for an interface the object does not have.
  vst3::tresult queryInterface(const vst3::TUID iid, void** obj) noexcept override;
  // [any]
  vst3::uint32 addRef() noexcept override;
  // [any] The last release deletes the object.
  vst3::uint32 release() noexcept override;

  // IPluginBase, shared by component and controller.
  // [main] kResultFalse when already initialised (preset 0 is restored again).
  vst3::tresult initialize(vst3::FUnknown* context) noexcept override;
  // [main] Stops processing and deactivates first when the host has not.
  vst3::tresult terminate() noexcept override;

  // IComponent
  // [main] kNotImplemented: the controller is this object.
  vst3::tresult getControllerClassId(vst3::TUID classId) noexcept override;
  // [main] kNotImplemented.
  vst3::tresult setIoMode(vst3::IoMode mode) noexcept override;
  // [main] 0 before initialise; one audio bus each way, no event buses.
  vst3::int32 getBusCount(vst3::MediaType type, vst3::BusDirection dir) noexcept override;
  // [main] kInvalidArgument before initialise and for any bus but the main audio ones.
  vst3::tresult getBusInfo(vst3::MediaType type, vst3::BusDirection dir, vst3::int32 index,
                           vst3::BusInfo& bus) noexcept override;
  // [main] kNotImplemented.
  vst3::tresult getRoutingInfo(vst3::RoutingInfo& inInfo,
                               vst3::RoutingInfo& outInfo) noexcept override;
  // [main] kInvalidArgument as getBusInfo; accepted while active, for the next block.
  vst3::tresult activateBus(vst3::MediaType type, vst3::BusDirection dir, vst3::int32 index,
                            vst3::TBool state) noexcept override;
  // [main] kNotInitialized before initialise; deactivating stops processing first.
  vst3::tresult setActive(vst3::TBool state) noexcept override;
  // [main] Shared by IComponent and IEditController: both carry the same state. Any stage.
  vst3::tresult setState(vst3::IBStream* state) noexcept override;
  // [main] Any stage; kResultFalse when the stream refuses the bytes.
  vst3::tresult getState(vst3::IBStream* state) noexcept override;

  // IAudioProcessor
  // [main] kResultFalse for anything but one stereo bus each way; accepted while active.
  vst3::tresult setBusArrangements(vst3::SpeakerArrangement* inputs, vst3::int32 numIns,
                                   vst3::SpeakerArrangement* outputs,
                                   vst3::int32 numOuts) noexcept override;
  // [main] kInvalidArgument for any bus but the main audio ones.
  vst3::tresult getBusArrangement(vst3::BusDirection dir, vst3::int32 index,
                                  vst3::SpeakerArrangement& arr) noexcept override;
  // [main] 32 and 64 bits.
  vst3::tresult canProcessSampleSize(vst3::int32 symbolicSampleSize) noexcept override;
  // [main]
  vst3::uint32 getLatencySamples() noexcept override;
  // [main] kNotInitialized before initialise; kResultFalse while processing and for a set-up
  // that cannot work; accepted while active.
  vst3::tresult setupProcessing(vst3::ProcessSetup& setup) noexcept override;
  // [any] kNotInitialized before initialise; kResultFalse for starting while inactive.
  vst3::tresult setProcessing(vst3::TBool state) noexcept override;
  // [audio] kNotInitialized before initialise and kInvalidArgument for buffers of another
  // sample size than the set-up's, both with silence; an exception gives silence and
  // kInternalError. Accepted outside processing too (hosts flush parameters before starting).
  vst3::tresult process(vst3::ProcessData& data) noexcept override;
  // [main]
  vst3::uint32 getTailSamples() noexcept override;

  // IEditController
  // [main] The component is this object: its setState has applied the state already.
  vst3::tresult setComponentState(vst3::IBStream* state) noexcept override;
  // [main] 0 before initialise; 0 if it throws.
  vst3::int32 getParameterCount() noexcept override;
  // [main] kInvalidArgument for a position that names no parameter.
  vst3::tresult getParameterInfo(vst3::int32 paramIndex,
                                 vst3::ParameterInfo& info) noexcept override;
  // [main] kResultFalse for an unknown id or NaN.
  vst3::tresult getParamStringByValue(vst3::ParamID id, vst3::ParamValue valueNormalized,
                                      vst3::String128 string) noexcept override;
  // [main] kResultFalse for an unknown id or a text that is no value.
  vst3::tresult getParamValueByString(vst3::ParamID id, vst3::TChar* string,
                                      vst3::ParamValue& valueNormalized) noexcept override;
  // [main] The value unchanged for an unknown id or if it throws.
  vst3::ParamValue normalizedParamToPlain(vst3::ParamID id,
                                          vst3::ParamValue valueNormalized) noexcept override;
  // [main] The value unchanged for an unknown id or if it throws.
  vst3::ParamValue plainParamToNormalized(vst3::ParamID id,
                                          vst3::ParamValue plainValue) noexcept override;
  // [main] 0 for an unknown id or if it throws.
  vst3::ParamValue getParamNormalized(vst3::ParamID id) noexcept override;
  // [main] kInvalidArgument for NaN, kResultFalse for an unknown id.
  vst3::tresult setParamNormalized(vst3::ParamID id, vst3::ParamValue value) noexcept override;
  // [main] Null clears the handler.
  vst3::tresult setComponentHandler(vst3::IComponentHandler* handler) noexcept override;
  // [main] Null for any view but "editor", or if it throws.
  vst3::IPlugView* createView(vst3::FIDString name) noexcept override;

  // IUnitInfo: one root unit and the list of presets.
  // [main]
  vst3::int32 getUnitCount() noexcept override;
  // [main] kInvalidArgument for any unit but the first.
  vst3::tresult getUnitInfo(vst3::int32 unitIndex, vst3::UnitInfo& info) noexcept override;
  // [main]
  vst3::int32 getProgramListCount() noexcept override;
  // [main] kInvalidArgument for any list but the first.
  vst3::tresult getProgramListInfo(vst3::int32 listIndex,
                                   vst3::ProgramListInfo& info) noexcept override;
  // [main] An empty name for an index that names no preset.
  vst3::tresult getProgramName(vst3::ProgramListID listId, vst3::int32 programIndex,
                               vst3::String128 name) noexcept override;
  // [main] kNotImplemented.
  vst3::tresult getProgramInfo(vst3::ProgramListID listId, vst3::int32 programIndex,
                               const vst3::char8* attributeId,
                               vst3::String128 attributeValue) noexcept override;
  // [main] kNotImplemented.
  vst3::tresult hasProgramPitchNames(vst3::ProgramListID listId,
                                     vst3::int32 programIndex) noexcept override;
  // [main] kNotImplemented.
  vst3::tresult getProgramPitchName(vst3::ProgramListID listId, vst3::int32 programIndex,
                                    vst3::int16 midiPitch, vst3::String128 name) noexcept override;
  // [main]
  vst3::UnitID getSelectedUnit() noexcept override;
  // [main] kNotImplemented.
  vst3::tresult selectUnit(vst3::UnitID unitId) noexcept override;
  // [main] kNotImplemented.
  vst3::tresult getUnitByBus(vst3::MediaType type, vst3::BusDirection dir, vst3::int32 busIndex,
                             vst3::int32 channel, vst3::UnitID& unitId) noexcept override;
  // [main] kNotImplemented.
  vst3::tresult setUnitProgramData(vst3::int32 listOrUnitId, vst3::int32 programIndex,
                                   vst3::IBStream* data) noexcept override;

  // IConnectionPoint: component and controller are this one object, so the connection only
  // records the peer; no message is ever needed.
  // [main] kResultFalse while connected to another peer.
  vst3::tresult connect(vst3::IConnectionPoint* other) noexcept override;
  // [main] kResultFalse for a peer it is not connected to.
  vst3::tresult disconnect(vst3::IConnectionPoint* other) noexcept override;
  // [main]
  vst3::tresult notify(vst3::IMessage* message) noexcept override;

  // [main] The view whose window is handling input right now, set by the view around its
  // event handling; the host's context menu opens for that view. Answers the view it replaces.
  vst3::IPlugView* ExchangeInputView(vst3::IPlugView* view) noexcept {
    return mInputView.exchange(view);
  }
  // [main] How many of this instance's views are attached: they all show its one editor
  // surface, at one scale. A view counts itself in with +1 when attached and out with -1.
  int AttachedViews() const noexcept { return mAttachedViews.load(std::memory_order_relaxed); }
  void CountAttachedView(int change) noexcept {
    mAttachedViews.fetch_add(change, std::memory_order_relaxed);
  }
  // [any] Where the host has taken this instance, and what it did out of order on the way.
  const Vst3Lifecycle& Lifecycle() const noexcept { return mLifecycle; }

private:
  // IHostCallbacks: edits made in the editor, passed on to the host's handler. [main]
  void BeginEdit(int paramIdx) override;
  void PerformEdit(int paramIdx, double normalized) override;
  void EndEdit(int paramIdx) override;
  bool PopupContextMenu(int paramIdx, int x, int y) noexcept override;

  vst3::IComponentHandler* AcquireHandler() noexcept;  // with a reference, or null
  // [main] Debug builds only: the missteps not yet reported, one line each on stderr.
  void ReportMissteps() noexcept;
  void ReleaseHostObjects() noexcept;
  static bool IsMainAudioBus(vst3::MediaType type, vst3::BusDirection dir,
                             vst3::int32 index) noexcept;

  RefCount mRefCount;
  std::unique_ptr<IPlugAdapterCore> mPlug;
  IPlugVST3 mVst3{*mPlug};
  Vst3Lifecycle mLifecycle;

  std::mutex mHostMutex;  // guards the host objects below
  vst3::FUnknown* mHostContext = nullptr;
  vst3::IComponentHandler* mHandler = nullptr;
  vst3::IConnectionPoint* mPeer = nullptr;  // not owned: the host disconnects before releasing

  std::atomic<vst3::IPlugView*> mInputView{nullptr};  // not owned: alive while it handles input
  std::atomic<int> mAttachedViews{0};
  std::atomic<bool> mInputBusActive{true};
  std::atomic<bool> mOutputBusActive{true};
};

}  // namespace vst3host
