#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "framework/IPlugVST3.h"
#include "host/vst3/abi/component.h"
#include "host/vst3/abi/controller.h"

// The one object a host creates from the factory: component, audio processor,
// edit controller, unit information and connection point at once. Every
// method is a noexcept trampoline: it checks its arguments and the instance's
// lifecycle, forwards to the framework's IPlugVST3, catches everything and
// answers a result code. No behaviour of the plug-in lives here.
namespace vst3host {

class Vst3Plugin final : public vst3::IComponent,
                         public vst3::IAudioProcessor,
                         public vst3::IEditController,
                         public vst3::IUnitInfo,
                         public vst3::IConnectionPoint,
                         private IHostCallbacks {
public:
  // Takes ownership of the plug-in. The new object holds one reference.
  explicit Vst3Plugin(std::unique_ptr<IPlugVST3> plug) noexcept;
  ~Vst3Plugin() override;

  Vst3Plugin(const Vst3Plugin&) = delete;
  Vst3Plugin& operator=(const Vst3Plugin&) = delete;

  // FUnknown (all bases share these)
  vst3::tresult queryInterface(const vst3::TUID iid, void** obj) noexcept override;
  vst3::uint32 addRef() noexcept override;
  vst3::uint32 release() noexcept override;

  // IPluginBase (component and controller share these)
  vst3::tresult initialize(vst3::FUnknown* context) noexcept override;
  vst3::tresult terminate() noexcept override;

  // IComponent
  vst3::tresult getControllerClassId(vst3::TUID classId) noexcept override;
  vst3::tresult setIoMode(vst3::IoMode mode) noexcept override;
  vst3::int32 getBusCount(vst3::MediaType type, vst3::BusDirection dir) noexcept override;
  vst3::tresult getBusInfo(vst3::MediaType type, vst3::BusDirection dir, vst3::int32 index,
                           vst3::BusInfo& bus) noexcept override;
  vst3::tresult getRoutingInfo(vst3::RoutingInfo& inInfo,
                               vst3::RoutingInfo& outInfo) noexcept override;
  vst3::tresult activateBus(vst3::MediaType type, vst3::BusDirection dir, vst3::int32 index,
                            vst3::TBool state) noexcept override;
  vst3::tresult setActive(vst3::TBool state) noexcept override;
  // Shared by IComponent and IEditController: both carry the same state.
  vst3::tresult setState(vst3::IBStream* state) noexcept override;
  vst3::tresult getState(vst3::IBStream* state) noexcept override;

  // IAudioProcessor
  vst3::tresult setBusArrangements(vst3::SpeakerArrangement* inputs, vst3::int32 numIns,
                                   vst3::SpeakerArrangement* outputs,
                                   vst3::int32 numOuts) noexcept override;
  vst3::tresult getBusArrangement(vst3::BusDirection dir, vst3::int32 index,
                                  vst3::SpeakerArrangement& arr) noexcept override;
  vst3::tresult canProcessSampleSize(vst3::int32 symbolicSampleSize) noexcept override;
  vst3::uint32 getLatencySamples() noexcept override;
  vst3::tresult setupProcessing(vst3::ProcessSetup& setup) noexcept override;
  vst3::tresult setProcessing(vst3::TBool state) noexcept override;
  vst3::tresult process(vst3::ProcessData& data) noexcept override;
  vst3::uint32 getTailSamples() noexcept override;

  // IEditController
  vst3::tresult setComponentState(vst3::IBStream* state) noexcept override;
  vst3::int32 getParameterCount() noexcept override;
  vst3::tresult getParameterInfo(vst3::int32 paramIndex,
                                 vst3::ParameterInfo& info) noexcept override;
  vst3::tresult getParamStringByValue(vst3::ParamID id, vst3::ParamValue valueNormalized,
                                      vst3::String128 string) noexcept override;
  vst3::tresult getParamValueByString(vst3::ParamID id, vst3::TChar* string,
                                      vst3::ParamValue& valueNormalized) noexcept override;
  vst3::ParamValue normalizedParamToPlain(vst3::ParamID id,
                                          vst3::ParamValue valueNormalized) noexcept override;
  vst3::ParamValue plainParamToNormalized(vst3::ParamID id,
                                          vst3::ParamValue plainValue) noexcept override;
  vst3::ParamValue getParamNormalized(vst3::ParamID id) noexcept override;
  vst3::tresult setParamNormalized(vst3::ParamID id, vst3::ParamValue value) noexcept override;
  vst3::tresult setComponentHandler(vst3::IComponentHandler* handler) noexcept override;
  vst3::IPlugView* createView(vst3::FIDString name) noexcept override;

  // IUnitInfo
  vst3::int32 getUnitCount() noexcept override;
  vst3::tresult getUnitInfo(vst3::int32 unitIndex, vst3::UnitInfo& info) noexcept override;
  vst3::int32 getProgramListCount() noexcept override;
  vst3::tresult getProgramListInfo(vst3::int32 listIndex,
                                   vst3::ProgramListInfo& info) noexcept override;
  vst3::tresult getProgramName(vst3::ProgramListID listId, vst3::int32 programIndex,
                               vst3::String128 name) noexcept override;
  vst3::tresult getProgramInfo(vst3::ProgramListID listId, vst3::int32 programIndex,
                               const vst3::char8* attributeId,
                               vst3::String128 attributeValue) noexcept override;
  vst3::tresult hasProgramPitchNames(vst3::ProgramListID listId,
                                     vst3::int32 programIndex) noexcept override;
  vst3::tresult getProgramPitchName(vst3::ProgramListID listId, vst3::int32 programIndex,
                                    vst3::int16 midiPitch, vst3::String128 name) noexcept override;
  vst3::UnitID getSelectedUnit() noexcept override;
  vst3::tresult selectUnit(vst3::UnitID unitId) noexcept override;
  vst3::tresult getUnitByBus(vst3::MediaType type, vst3::BusDirection dir, vst3::int32 busIndex,
                             vst3::int32 channel, vst3::UnitID& unitId) noexcept override;
  vst3::tresult setUnitProgramData(vst3::int32 listOrUnitId, vst3::int32 programIndex,
                                   vst3::IBStream* data) noexcept override;

  // IConnectionPoint: component and controller are this one object, so the
  // connection only records the peer; no message is ever needed.
  vst3::tresult connect(vst3::IConnectionPoint* other) noexcept override;
  vst3::tresult disconnect(vst3::IConnectionPoint* other) noexcept override;
  vst3::tresult notify(vst3::IMessage* message) noexcept override;

  // The view whose window is handling input right now, set by the view around its event
  // handling on the UI thread; the host's context menu opens for that view. Answers the
  // view it replaces.
  vst3::IPlugView* ExchangeInputView(vst3::IPlugView* view) noexcept {
    return mInputView.exchange(view);
  }

private:
  // IHostCallbacks: edits made in the editor, passed on to the host's handler.
  void BeginEdit(int paramIdx) override;
  void PerformEdit(int paramIdx, double normalized) override;
  void EndEdit(int paramIdx) override;
  bool PopupContextMenu(int paramIdx, int x, int y) noexcept override;

  vst3::IComponentHandler* AcquireHandler() noexcept;  // with a reference, or null
  void ReleaseHostObjects() noexcept;
  static bool IsMainAudioBus(vst3::MediaType type, vst3::BusDirection dir,
                             vst3::int32 index) noexcept;
  static void WriteSilence(const vst3::ProcessData& data) noexcept;

  // Changes taken from the host's queues, one batch per call into the
  // framework; fixed size so the audio thread never allocates.
  static constexpr int kChangeBatch = 64;
  std::array<ParamChange, kChangeBatch> mChanges{};

  std::atomic<vst3::uint32> mRefCount{1};
  std::unique_ptr<IPlugVST3> mPlug;

  std::mutex mHostMutex;  // guards the host objects below
  vst3::FUnknown* mHostContext = nullptr;
  vst3::IComponentHandler* mHandler = nullptr;
  vst3::IConnectionPoint* mPeer = nullptr;  // not owned: the host disconnects before releasing

  std::atomic<vst3::IPlugView*> mInputView{nullptr};  // not owned: alive while it handles input
  std::atomic<bool> mInputBusActive{true};
  std::atomic<bool> mOutputBusActive{true};
};

}  // namespace vst3host
