// The module as a host sees it: loaded with dlopen from the built bundle and
// driven only through our own VST3 declarations.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "OrtelVersion.h"
#include "Vst3Rig.h"

using namespace vst3;
using rig::Audio;
using rig::Instance;
using vst3client::MemoryStream;
using vst3client::ParameterChanges;
using vst3client::ToUtf8;

namespace {

const uint8_t kClassIdBytes[16] = {0x0D, 0xE7, 0xAE, 0xF2, 0xDE, 0x00, 0x4E, 0x4F,
                                   'V',  'e',  'x',  'a',  'k',  'o',  'o',  '2'};
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

template <class I>
I* Query(FUnknown* from) {
  void* p = nullptr;
  return from->queryInterface(I::iid.tuid(), &p) == kResultOk ? static_cast<I*>(p) : nullptr;
}

IPluginFactory3* Factory3() {
  auto* f = Query<IPluginFactory3>(rig::SharedModule().Factory());
  if (f) f->release();  // the module keeps its own reference for the whole run
  return f;
}

template <class T>
bool SameAudio(const Audio<T>& a, const Audio<T>& b) {
  return a.ch == b.ch;
}

// A component handler that counts what the plug-in tells it.
struct Handler final : vst3client::HostObject<IComponentHandler> {
  tresult queryInterface(const TUID iid, void** obj) noexcept override {
    return QueryOwn(iid, obj);
  }
  tresult beginEdit(ParamID) noexcept override { return kResultOk; }
  tresult performEdit(ParamID, ParamValue) noexcept override { return kResultOk; }
  tresult endEdit(ParamID) noexcept override { return kResultOk; }
  tresult restartComponent(int32) noexcept override { return kResultOk; }
};

// A stream that refuses every write, as a full disk would.
struct FullStream final : vst3client::HostObject<IBStream> {
  tresult queryInterface(const TUID iid, void** obj) noexcept override {
    return QueryOwn(iid, obj);
  }
  tresult read(void*, int32, int32* n) noexcept override {
    if (n) *n = 0;
    return kResultFalse;
  }
  tresult write(void*, int32, int32* n) noexcept override {
    if (n) *n = 0;
    return kResultFalse;
  }
  tresult seek(int64, int32, int64*) noexcept override { return kResultFalse; }
  tresult tell(int64*) noexcept override { return kResultFalse; }
};

// A stream over a state that delivers its first `cut` bytes and then fails every read.
struct PartStream final : vst3client::HostObject<IBStream> {
  PartStream(std::vector<uint8_t> bytes, int32 cut) : mBytes(std::move(bytes)), mCut(cut) {}
  tresult queryInterface(const TUID iid, void** obj) noexcept override {
    return QueryOwn(iid, obj);
  }
  tresult read(void* dst, int32 n, int32* got) noexcept override {
    const int32 take = std::min(n, mCut - mPos);
    if (got) *got = std::max(take, 0);
    if (take <= 0) return kResultFalse;
    std::memcpy(dst, mBytes.data() + mPos, static_cast<std::size_t>(take));
    mPos += take;
    return kResultOk;
  }
  tresult write(void*, int32, int32*) noexcept override { return kResultFalse; }
  tresult seek(int64, int32, int64*) noexcept override { return kResultFalse; }
  tresult tell(int64*) noexcept override { return kResultFalse; }

private:
  std::vector<uint8_t> mBytes;
  int32 mCut;
  int32 mPos = 0;
};

}  // namespace

TEST(Module, FactoryIsBuiltOnceAndShared) {
  auto getFactory =
      reinterpret_cast<GetFactoryProc>(rig::SharedModule().Symbol("GetPluginFactory"));
  ASSERT_NE(getFactory, nullptr);
  IPluginFactory* a = getFactory();
  IPluginFactory* b = getFactory();
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, rig::SharedModule().Factory());
  // Each call added one reference: two releases leave the module's own.
  const uint32 afterFirst = a->release();
  EXPECT_EQ(b->release(), afterFirst - 1);
  EXPECT_GE(afterFirst - 1, 1u);
}

TEST(Module, ExportsTheLinuxAndWindowsEntryPoints) {
  for (const char* name : {"GetPluginFactory", "ModuleEntry", "ModuleExit", "InitDll", "ExitDll"})
    EXPECT_NE(rig::SharedModule().Symbol(name), nullptr) << name;
  auto initDll = reinterpret_cast<bool (*)()>(rig::SharedModule().Symbol("InitDll"));
  auto exitDll = reinterpret_cast<bool (*)()>(rig::SharedModule().Symbol("ExitDll"));
  EXPECT_TRUE(initDll());
  EXPECT_TRUE(exitDll());
  // Hosts may enter the module more than once; each entry has its exit.
  auto entry = reinterpret_cast<ModuleEntryProc>(rig::SharedModule().Symbol("ModuleEntry"));
  auto exitFn = reinterpret_cast<ModuleExitProc>(rig::SharedModule().Symbol("ModuleExit"));
  EXPECT_TRUE(entry(nullptr));
  EXPECT_TRUE(exitFn());
  // Internal names stay hidden.
  EXPECT_EQ(rig::SharedModule().Symbol("_ZN8vst3host9CreatePlugEv"), nullptr);
}

TEST(Factory, InformationInEightBitAndUtf16) {
  IPluginFactory3* f = Factory3();
  ASSERT_NE(f, nullptr);
  PFactoryInfo fi{};
  ASSERT_EQ(f->getFactoryInfo(&fi), kResultOk);
  EXPECT_STREQ(fi.vendor, "Veltrane");
  EXPECT_EQ(fi.flags, 16);
  EXPECT_NE(std::strlen(fi.url), 0u);
  EXPECT_NE(std::strlen(fi.email), 0u);
  EXPECT_EQ(f->countClasses(), 1);

  PClassInfo ci{};
  ASSERT_EQ(f->getClassInfo(0, &ci), kResultOk);
  EXPECT_EQ(std::memcmp(ci.cid, kClassIdBytes, 16), 0);
  EXPECT_EQ(ci.cardinality, 2147483647);
  EXPECT_STREQ(ci.category, "Audio Module Class");
  EXPECT_STREQ(ci.name, "OrtelStereoCompressor");

  PClassInfo2 c2{};
  ASSERT_EQ(f->getClassInfo2(0, &c2), kResultOk);
  EXPECT_EQ(std::memcmp(c2.cid, kClassIdBytes, 16), 0);
  EXPECT_EQ(c2.classFlags, 2u);
  EXPECT_STREQ(c2.subCategories, "Fx|Dynamics");
  EXPECT_STREQ(c2.vendor, "");
  EXPECT_STREQ(c2.version, ORTEL_VERSION_STRING);
  EXPECT_STREQ(c2.sdkVersion, "VST 3.6.0");
  EXPECT_STREQ(c2.name, "OrtelStereoCompressor");

  PClassInfoW cw{};
  ASSERT_EQ(f->getClassInfoUnicode(0, &cw), kResultOk);
  EXPECT_EQ(std::memcmp(cw.cid, kClassIdBytes, 16), 0);
  EXPECT_EQ(cw.cardinality, 2147483647);
  EXPECT_STREQ(cw.category, "Audio Module Class");
  EXPECT_EQ(ToUtf8(cw.name, 64), "OrtelStereoCompressor");
  EXPECT_EQ(cw.classFlags, 2u);
  EXPECT_STREQ(cw.subCategories, "Fx|Dynamics");
  EXPECT_EQ(ToUtf8(cw.vendor, 64), "");
  EXPECT_EQ(ToUtf8(cw.version, 64), ORTEL_VERSION_STRING);
  EXPECT_EQ(ToUtf8(cw.sdkVersion, 64), "VST 3.6.0");

  EXPECT_EQ(f->getClassInfo(1, &ci), kInvalidArgument);
  EXPECT_EQ(f->getClassInfo2(-1, &c2), kInvalidArgument);
  EXPECT_EQ(f->getClassInfoUnicode(0, nullptr), kInvalidArgument);
}

TEST(Factory, CreateInstanceChecksItsArguments) {
  IPluginFactory3* f = Factory3();
  ASSERT_NE(f, nullptr);
  const char* cid = reinterpret_cast<const char*>(kClassIdBytes);
  void* obj = reinterpret_cast<void*>(0x1);
  uint8_t otherCid[16] = {};
  EXPECT_EQ(
      f->createInstance(reinterpret_cast<const char*>(otherCid), IComponent::iid.tuid(), &obj),
      kNoInterface);
  EXPECT_EQ(obj, nullptr);
  obj = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(f->createInstance(cid, IBStream::iid.tuid(), &obj), kNoInterface);
  EXPECT_EQ(obj, nullptr);
  EXPECT_EQ(f->createInstance(cid, IComponent::iid.tuid(), nullptr), kInvalidArgument);
  EXPECT_EQ(f->createInstance(nullptr, IComponent::iid.tuid(), &obj), kInvalidArgument);
  // Any of the object's interfaces may be asked for first.
  ASSERT_EQ(f->createInstance(cid, IEditController::iid.tuid(), &obj), kResultOk);
  auto* controller = static_cast<IEditController*>(obj);
  EXPECT_EQ(controller->release(), 0u);

  void* same = nullptr;
  EXPECT_EQ(f->queryInterface(IPluginFactory2::iid.tuid(), &same), kResultOk);
  EXPECT_EQ(same, static_cast<void*>(f));
  static_cast<IPluginFactory2*>(same)->release();
  EXPECT_EQ(f->queryInterface(IComponent::iid.tuid(), &same), kNoInterface);
  EXPECT_EQ(same, nullptr);
}

TEST(Object, EveryInterfaceIsTheSameObjectAndReferencesBalance) {
  Instance inst;
  FUnknown* viaComponent = Query<FUnknown>(inst.in.component);
  FUnknown* viaController = Query<FUnknown>(inst.in.controller);
  FUnknown* viaProcessor = Query<FUnknown>(inst.in.processor);
  ASSERT_NE(viaComponent, nullptr);
  EXPECT_EQ(viaComponent, viaController);
  EXPECT_EQ(viaComponent, viaProcessor);
  auto* cp = Query<IConnectionPoint>(inst.in.component);
  ASSERT_NE(cp, nullptr);
  EXPECT_EQ(Query<IPluginBase>(inst.in.controller), static_cast<IPluginBase*>(inst.in.component));
  static_cast<IPluginBase*>(inst.in.component)->release();
  EXPECT_EQ(Query<IBStream>(inst.in.component), nullptr);
  void* p = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(inst.component().queryInterface(IBStream::iid.tuid(), &p), kNoInterface);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(inst.component().queryInterface(IComponent::iid.tuid(), nullptr), kInvalidArgument);

  // Four interfaces held by the rig, three FUnknowns and one connection point here.
  const uint32 refs = inst.component().addRef() - 1;
  inst.component().release();
  EXPECT_EQ(refs, 8u);
  viaComponent->release();
  viaController->release();
  viaProcessor->release();
  cp->release();
  EXPECT_EQ(inst.component().addRef() - 1, 4u);
  inst.component().release();
}

TEST(Object, HostObjectsAreHeldUntilTerminateAndThenLetGo) {
  Instance inst(false);
  const uint32 appRefs = inst.app.Refs();
  ASSERT_EQ(inst.component().initialize(&inst.app), kResultOk);
  EXPECT_GT(inst.app.Refs(), appRefs);
  Handler handler;
  EXPECT_EQ(inst.controller().setComponentHandler(&handler), kResultOk);
  EXPECT_EQ(handler.Refs(), 2u);
  EXPECT_EQ(inst.controller().setComponentHandler(nullptr), kResultOk);
  EXPECT_EQ(handler.Refs(), 1u);
  EXPECT_EQ(inst.controller().setComponentHandler(&handler), kResultOk);
  EXPECT_EQ(inst.component().terminate(), kResultOk);
  EXPECT_EQ(inst.app.Refs(), appRefs);
  EXPECT_EQ(handler.Refs(), 1u);
}

TEST(Object, ConnectionPointAcceptsItsOwnControllerAndDisconnects) {
  Instance inst;
  auto* cp = Query<IConnectionPoint>(inst.in.component);
  ASSERT_NE(cp, nullptr);
  // Hosts connect component to controller and back; here both are this object.
  EXPECT_EQ(cp->connect(cp), kResultOk);
  EXPECT_EQ(cp->connect(cp), kResultOk);
  EXPECT_EQ(cp->connect(nullptr), kInvalidArgument);
  EXPECT_EQ(cp->disconnect(cp), kResultOk);
  EXPECT_EQ(cp->disconnect(cp), kResultFalse);
  cp->release();
}

TEST(Lifecycle, SecondInitialiseAnswersFalseAndRestoresPresetZero) {
  Instance inst;
  ASSERT_EQ(inst.controller().setParamNormalized(4, 0.9), kResultOk);
  EXPECT_EQ(inst.component().initialize(&inst.app), kResultFalse);
  EXPECT_DOUBLE_EQ(inst.controller().getParamNormalized(4), 0.30151134457776363);
  EXPECT_EQ(inst.controller().getParameterCount(), 19);
  EXPECT_EQ(inst.component().getBusCount(kAudio, kInput), 1);
}

TEST(Lifecycle, InitialiseAndTerminateRepeatedly) {
  Instance inst(false);
  EXPECT_EQ(inst.component().getBusCount(kAudio, kInput), 0);
  EXPECT_EQ(inst.controller().getParameterCount(), 0);
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(inst.component().initialize(&inst.app), kResultOk) << i;
    EXPECT_EQ(inst.controller().getParameterCount(), 19);
    EXPECT_EQ(inst.component().getBusCount(kAudio, kOutput), 1);
    ASSERT_EQ(inst.component().terminate(), kResultOk);
    EXPECT_EQ(inst.component().getBusCount(kAudio, kOutput), 0);
  }
}

TEST(Lifecycle, ProcessBeforeInitialiseIsRefusedAndWritesSilence) {
  Instance inst(false);
  auto in = rig::TestSignal<float>(64);
  Audio<float> out(64, 7.0f);
  EXPECT_EQ(rig::Process(inst.processor(), &in, &out, 0, 64), kNotInitialized);
  EXPECT_EQ(out.ch[0], std::vector<float>(64, 0.0f));
}

TEST(Lifecycle, EveryLegalOrderOfSetupActivateProcess) {
  // setup/activate in either order, processing on and off, deactivate and again.
  for (int order = 0; order < 4; ++order) {
    Instance inst;
    auto in = rig::TestSignal<float>(256);
    Audio<float> out(256);
    if (order & 1) {
      ASSERT_EQ(inst.component().setActive(1), kResultOk);
      ASSERT_EQ(inst.Setup(32), kResultOk);
    } else {
      ASSERT_EQ(inst.Setup(32), kResultOk);
      ASSERT_EQ(inst.component().setActive(1), kResultOk);
    }
    EXPECT_EQ(inst.processor().setProcessing(1), kResultOk);
    EXPECT_EQ(rig::Process(inst.processor(), &in, &out, 0, 256), kResultOk);
    EXPECT_EQ(inst.processor().setProcessing(0), kResultOk);
    EXPECT_EQ(inst.component().setActive(0), kResultOk);
    if (order & 2) {
      ASSERT_EQ(inst.Setup(64, 96000.0, 128), kResultOk);
      ASSERT_EQ(inst.component().setActive(1), kResultOk);
      auto in64 = rig::TestSignal<double>(128, 96000.0);
      Audio<double> out64(128);
      EXPECT_EQ(rig::Process(inst.processor(), &in64, &out64, 0, 128), kResultOk);
      EXPECT_EQ(inst.component().setActive(0), kResultOk);
    }
  }
}

TEST(Lifecycle, OutOfOrderCallsGetTheirOwnAnswers) {
  // Before initialise nothing of the sequence may start.
  {
    Instance inst(false);
    ProcessSetup setup{kRealtime, kSample32, 512, 48000.0};
    EXPECT_EQ(inst.processor().setupProcessing(setup), kNotInitialized);
    EXPECT_EQ(inst.component().setActive(1), kNotInitialized);
    EXPECT_EQ(inst.processor().setProcessing(1), kNotInitialized);
  }
  // Processing starts only once active; a set-up waits until processing has stopped.
  {
    Instance inst;
    EXPECT_EQ(inst.processor().setProcessing(1), kResultFalse);
    EXPECT_EQ(inst.processor().setProcessing(0), kResultOk);
    ASSERT_EQ(inst.Setup(32), kResultOk);
    ASSERT_EQ(inst.component().setActive(1), kResultOk);
    ASSERT_EQ(inst.processor().setProcessing(1), kResultOk);
    EXPECT_EQ(inst.Setup(64), kResultFalse);
    auto in = rig::TestSignal<float>(64);
    Audio<float> out(64);
    EXPECT_EQ(rig::Process(inst.processor(), &in, &out, 0, 64), kResultOk);  // still 32-bit
    ASSERT_EQ(inst.processor().setProcessing(0), kResultOk);
    EXPECT_EQ(inst.Setup(64), kResultOk);
  }
  // Deactivating stops processing; terminating deactivates, so a new life starts from scratch.
  {
    Instance inst;
    ASSERT_EQ(inst.Setup(32), kResultOk);
    ASSERT_EQ(inst.component().setActive(1), kResultOk);
    ASSERT_EQ(inst.processor().setProcessing(1), kResultOk);
    ASSERT_EQ(inst.component().setActive(0), kResultOk);
    EXPECT_EQ(inst.Setup(64), kResultOk);
    ASSERT_EQ(inst.component().setActive(1), kResultOk);
    ASSERT_EQ(inst.processor().setProcessing(1), kResultOk);
    ASSERT_EQ(inst.component().terminate(), kResultOk);
    ProcessSetup setup{kRealtime, kSample32, 512, 48000.0};
    EXPECT_EQ(inst.processor().setupProcessing(setup), kNotInitialized);
    auto in = rig::TestSignal<float>(64);
    Audio<float> out(64, 7.0f);
    EXPECT_EQ(rig::Process(inst.processor(), &in, &out, 0, 64), kNotInitialized);
    EXPECT_EQ(out.ch[0], std::vector<float>(64, 0.0f));
    ASSERT_EQ(inst.component().initialize(&inst.app), kResultOk);
    EXPECT_EQ(inst.processor().setProcessing(1), kResultFalse);
  }
}

TEST(Buses, OneStereoMainBusEachWayAndNoEvents) {
  Instance inst;
  EXPECT_EQ(inst.component().getBusCount(kAudio, kInput), 1);
  EXPECT_EQ(inst.component().getBusCount(kAudio, kOutput), 1);
  EXPECT_EQ(inst.component().getBusCount(kEvent, kInput), 0);
  EXPECT_EQ(inst.component().getBusCount(kEvent, kOutput), 0);
  const struct {
    BusDirection dir;
    const char* name;
  } buses[] = {{kInput, "Main Input"}, {kOutput, "Output"}};
  for (const auto& b : buses) {
    BusInfo info{};
    ASSERT_EQ(inst.component().getBusInfo(kAudio, b.dir, 0, info), kResultOk);
    EXPECT_EQ(info.mediaType, kAudio);
    EXPECT_EQ(info.direction, b.dir);
    EXPECT_EQ(info.channelCount, 2);
    EXPECT_EQ(ToUtf8(info.name), b.name);
    EXPECT_EQ(info.busType, kMain);
    EXPECT_EQ(info.flags, BusInfo::kDefaultActive);
    SpeakerArrangement arr = 0;
    EXPECT_EQ(inst.processor().getBusArrangement(b.dir, 0, arr), kResultOk);
    EXPECT_EQ(arr, speaker::kStereo);
  }
  BusInfo info{};
  EXPECT_EQ(inst.component().getBusInfo(kAudio, kInput, 1, info), kInvalidArgument);
  EXPECT_EQ(inst.component().getBusInfo(kEvent, kInput, 0, info), kInvalidArgument);
  EXPECT_EQ(inst.component().activateBus(kAudio, kInput, 1, 1), kInvalidArgument);
  EXPECT_EQ(inst.component().activateBus(kEvent, kInput, 0, 1), kInvalidArgument);
  SpeakerArrangement arr = 0;
  EXPECT_EQ(inst.processor().getBusArrangement(kOutput, 1, arr), kInvalidArgument);
}

TEST(Buses, OnlyStereoArrangementsAreAccepted) {
  Instance inst;
  const struct {
    std::vector<SpeakerArrangement> ins, outs;
    tresult expected;
  } cases[] = {
      {{speaker::kStereo}, {speaker::kStereo}, kResultOk},
      {{speaker::kMono}, {speaker::kStereo}, kResultFalse},
      {{speaker::kMono}, {speaker::kMono}, kResultFalse},
      {{speaker::kStereo}, {speaker::kMono}, kResultFalse},
      {{speaker::kStereo | (1ull << 2)}, {speaker::kStereo}, kResultFalse},
      {{}, {speaker::kStereo}, kResultFalse},
      {{speaker::kStereo, speaker::kStereo},
       {speaker::kStereo},
       kResultFalse},  // a side-chain it lacks
      {{speaker::kStereo}, {speaker::kStereo, speaker::kStereo}, kResultFalse},  // a second output
      {{speaker::kStereo}, {}, kResultFalse},
      {{}, {}, kResultFalse},
      {{(1ull << 4) | (1ull << 5)}, {speaker::kStereo}, kResultFalse},  // two channels, not L R
      {{speaker::kStereo}, {(1ull << 4) | (1ull << 5)}, kResultFalse},
  };
  for (const auto& c : cases) {
    auto ins = c.ins;
    auto outs = c.outs;
    EXPECT_EQ(inst.processor().setBusArrangements(ins.data(), static_cast<int32>(ins.size()),
                                                  outs.data(), static_cast<int32>(outs.size())),
              c.expected)
        << ins.size() << " inputs";
    // Whatever was asked, the buses stay stereo.
    SpeakerArrangement arr = 0;
    ASSERT_EQ(inst.processor().getBusArrangement(kInput, 0, arr), kResultOk);
    EXPECT_EQ(arr, speaker::kStereo);
  }
  EXPECT_EQ(inst.processor().setBusArrangements(nullptr, 1, nullptr, 1), kInvalidArgument);
  EXPECT_EQ(inst.processor().setBusArrangements(nullptr, -1, nullptr, 0), kInvalidArgument);

  // A refused mono request leaves the plug-in processing stereo.
  ASSERT_EQ(inst.Setup(32), kResultOk);
  auto in = rig::TestSignal<float>(128);
  Audio<float> out(128);
  EXPECT_EQ(rig::Process(inst.processor(), &in, &out, 0, 128), kResultOk);
  EXPECT_NE(out.ch[1], std::vector<float>(128, 0.0f));
}

TEST(Buses, InactiveOutputBusIsNotWritten) {
  Instance inst;
  ASSERT_EQ(inst.Setup(32), kResultOk);
  auto in = rig::TestSignal<float>(64);
  Audio<float> out(64, 7.0f);
  ASSERT_EQ(inst.component().activateBus(kAudio, kOutput, 0, 0), kResultOk);
  EXPECT_EQ(rig::Process(inst.processor(), &in, &out, 0, 64), kResultOk);
  EXPECT_EQ(out.ch[0], std::vector<float>(64, 7.0f));
  ASSERT_EQ(inst.component().activateBus(kAudio, kOutput, 0, 1), kResultOk);
  EXPECT_EQ(rig::Process(inst.processor(), &in, &out, 0, 64), kResultOk);
  EXPECT_NE(out.ch[0], std::vector<float>(64, 7.0f));
  // An inactive input bus is read as it comes (the host still passes silence or audio).
  ASSERT_EQ(inst.component().activateBus(kAudio, kInput, 0, 0), kResultOk);
  EXPECT_EQ(rig::Process(inst.processor(), &in, &out, 0, 64), kResultOk);
}

TEST(Setup, SampleSizesAndRatesThatCannotWorkAreRefused) {
  Instance inst;
  EXPECT_EQ(inst.processor().canProcessSampleSize(kSample32), kResultOk);
  EXPECT_EQ(inst.processor().canProcessSampleSize(kSample64), kResultOk);
  EXPECT_EQ(inst.processor().canProcessSampleSize(2), kResultFalse);
  EXPECT_EQ(inst.processor().getLatencySamples(), 0u);
  EXPECT_EQ(inst.processor().getTailSamples(), 0u);

  ProcessSetup bad{kRealtime, 2, 512, 48000.0};
  EXPECT_EQ(inst.processor().setupProcessing(bad), kResultFalse);
  const double rates[] = {kNaN, kInf, -kInf, 0.0, -44100.0, 0.5, 3.0e9};
  for (double rate : rates) EXPECT_EQ(inst.Setup(32, rate), kResultFalse) << rate;
  // A maximum block below one is not refused: the host still decides each block's length.
  EXPECT_EQ(inst.Setup(32, 48000.0, 0), kResultOk);
  EXPECT_EQ(inst.Setup(32, 44100.0, 1), kResultOk);
  EXPECT_EQ(inst.Setup(64, 192000.0, 4096), kResultOk);
}

TEST(Setup, NotImplementedQueries) {
  Instance inst;
  TUID cid{};
  RoutingInfo a{}, b{};
  EXPECT_EQ(inst.component().getControllerClassId(cid), kNotImplemented);
  EXPECT_EQ(inst.component().setIoMode(kSimple), kNotImplemented);
  EXPECT_EQ(inst.component().getRoutingInfo(a, b), kNotImplemented);
}

TEST(Parameters, NineteenInTheHostsOrder) {
  Instance inst;
  const struct {
    ParamID id;
    const char* title;
    const char* units;
    int32 steps;
    double def;
    int32 flags;
  } expected[] = {
      {rig::kPreset, "Preset", "", 1, 0.0, 32768},
      {rig::kBypass, "Bypass", "", 1, 0.0, 65545},
      {0, "Middle/Side processing", "", 1, 0.0, 9},
      {1, "Link channels", "", 1, 0.0, 9},
      {2, "Enable Channel 1", "", 1, 1.0, 9},
      {3, "Enable Channel 2", "", 1, 1.0, 9},
      {4, "Attack ch1", "ms", 0, 0.30151134457776363, 1},
      {5, "Release ch1", "ms", 0, 0.30151134457776363, 1},
      {6, "Threshold ch1", "dB", 0, 1.0, 1},
      {7, "Ratio ch1", "-", 0, 0.10050378152592121, 1},
      {8, "Softness ch1", "-", 0, 0.7071067811865476, 1},
      {9, "Makeup Gain ch1", "-", 0, 0.0, 1},
      {10, "Attack ch2", "ms", 0, 0.30151134457776363, 1},
      {11, "Release ch2", "ms", 0, 0.30151134457776363, 1},
      {12, "Threshold ch2", "dB", 0, 1.0, 1},
      {13, "Ratio ch2", "-", 0, 0.10050378152592121, 1},
      {14, "Softness ch2", "-", 0, 0.7071067811865476, 1},
      {15, "Makeup Gain ch2", "-", 0, 0.0, 1},
      {16, "Dry/Wet", "-", 0, 1.0, 1},
  };
  ASSERT_EQ(inst.controller().getParameterCount(), 19);
  for (int i = 0; i < 19; ++i) {
    ParameterInfo info{};
    ASSERT_EQ(inst.controller().getParameterInfo(i, info), kResultOk) << i;
    const auto& e = expected[i];
    EXPECT_EQ(info.id, e.id) << i;
    EXPECT_EQ(ToUtf8(info.title), e.title) << i;
    EXPECT_EQ(ToUtf8(info.shortTitle), "") << i;
    EXPECT_EQ(ToUtf8(info.units), e.units) << i;
    EXPECT_EQ(info.stepCount, e.steps) << i;
    EXPECT_DOUBLE_EQ(info.defaultNormalizedValue, e.def) << i;
    EXPECT_EQ(info.flags, e.flags) << i;
    EXPECT_EQ(info.unitId, 0) << i;
    // Every parameter starts at its default.
    EXPECT_DOUBLE_EQ(inst.controller().getParamNormalized(e.id), e.def) << i;
  }
  ParameterInfo info{};
  EXPECT_EQ(inst.controller().getParameterInfo(19, info), kInvalidArgument);
  EXPECT_EQ(inst.controller().getParameterInfo(-1, info), kInvalidArgument);
}

TEST(Parameters, ValueToTextFollowsTheSettingMapping) {
  Instance inst;
  const struct {
    ParamID id;
    double n;
    const char* text;
  } cases[] = {
      {0, 0.0, "off"},
      {0, 0.49, "off"},
      {0, 0.5, "on"},
      {0, 0.6, "on"},
      {3, 1.0, "on"},
      {4, 0.5, "25.8"},
      {6, 0.5, "-30.0"},
      {6, 1.0, "0.0"},
      {7, 0.5, "25"},
      {8, 0.5, "-3.0"},
      {9, 0.5, "10.0"},
      {16, 0.5, "0.50"},
      {16, 1.0, "1.00"},
      {rig::kBypass, 0.0, "off"},
      {rig::kBypass, 0.5, "off"},
      {rig::kBypass, 0.51, "on"},
      {rig::kPreset, 0.0, "-"},
      {rig::kPreset, 1.0, "-"},
      // The ratio's default as a host holding 32-bit floats hands it over.
      {7, static_cast<float>(0.10050378152592121), "2"},
  };
  for (const auto& c : cases) {
    String128 s{};
    ASSERT_EQ(inst.controller().getParamStringByValue(c.id, c.n, s), kResultOk)
        << c.id << " " << c.n;
    EXPECT_EQ(ToUtf8(s), c.text) << c.id << " " << c.n;
  }
  String128 s{};
  EXPECT_EQ(inst.controller().getParamStringByValue(17, 0.0, s), kResultFalse);
  EXPECT_EQ(inst.controller().getParamStringByValue(4, 0.5, nullptr), kInvalidArgument);
}

TEST(Parameters, TextPlainAndNormalisedConversions) {
  Instance inst;
  auto text = [](const char* t) { return vst3client::ToUtf16(t); };
  ParamValue n = -1;
  auto ten = text("10");
  ASSERT_EQ(inst.controller().getParamValueByString(4, ten.data(), n), kResultOk);
  EXPECT_DOUBLE_EQ(n, 0.30151134457776363);
  auto garbage = text("loud");
  EXPECT_EQ(inst.controller().getParamValueByString(4, garbage.data(), n), kResultFalse);
  EXPECT_EQ(inst.controller().getParamValueByString(4, nullptr, n), kInvalidArgument);

  EXPECT_DOUBLE_EQ(inst.controller().normalizedParamToPlain(4, 0.5), 25.75);
  EXPECT_DOUBLE_EQ(inst.controller().normalizedParamToPlain(6, 0.5), -30.0);
  EXPECT_DOUBLE_EQ(inst.controller().normalizedParamToPlain(7, 0.5), 25.75);
  EXPECT_DOUBLE_EQ(inst.controller().normalizedParamToPlain(16, 0.5), 0.5);
  EXPECT_DOUBLE_EQ(inst.controller().plainParamToNormalized(4, 10.0), 0.30151134457776363);
  EXPECT_DOUBLE_EQ(inst.controller().normalizedParamToPlain(rig::kBypass, 0.7), 0.7);
  EXPECT_DOUBLE_EQ(inst.controller().plainParamToNormalized(rig::kPreset, 0.3), 0.3);
}

TEST(Parameters, SetNormalisedStoresAndRefusesNaNAndUnknownIds) {
  Instance inst;
  ASSERT_EQ(inst.controller().setParamNormalized(4, 0.30151134457776363), kResultOk);
  EXPECT_DOUBLE_EQ(rig::StateValue(inst.SaveState(), 4), 10.0);
  ASSERT_EQ(inst.controller().setParamNormalized(0, 0.6), kResultOk);
  EXPECT_DOUBLE_EQ(inst.controller().getParamNormalized(0), 1.0);
  ASSERT_EQ(inst.controller().setParamNormalized(6, 0.5), kResultOk);
  EXPECT_EQ(inst.controller().setParamNormalized(6, kNaN), kInvalidArgument);
  EXPECT_DOUBLE_EQ(inst.controller().getParamNormalized(6), 0.5);
  EXPECT_DOUBLE_EQ(rig::StateValue(inst.SaveState(), 6), -30.0);
  EXPECT_EQ(inst.controller().setParamNormalized(17, 0.5), kResultFalse);
  EXPECT_EQ(inst.controller().setParamNormalized(rig::kPreset, 0.0), kResultFalse);
  // Out-of-range values land inside the range.
  ASSERT_EQ(inst.controller().setParamNormalized(4, 7.0), kResultOk);
  EXPECT_DOUBLE_EQ(rig::StateValue(inst.SaveState(), 4), 100.0);
  ASSERT_EQ(inst.controller().setParamNormalized(4, -kInf), kResultOk);
  EXPECT_DOUBLE_EQ(rig::StateValue(inst.SaveState(), 4), 1.0);
}

// As a validator checks the bypass: set in the controller, read back, its texts both ways, and
// the processing follows it.
TEST(Parameters, BypassIsSetInTheControllerAndReadsBackWithItsTexts) {
  Instance inst;
  ASSERT_EQ(inst.Setup(32), kResultOk);
  ASSERT_EQ(inst.component().setActive(1), kResultOk);
  const auto in = rig::TestSignal<float>(512);
  for (const double v : {1.0, 0.0}) {
    ASSERT_EQ(inst.controller().setParamNormalized(rig::kBypass, v), kResultOk) << v;
    EXPECT_EQ(inst.controller().getParamNormalized(rig::kBypass), v);
    EXPECT_EQ(rig::StateBypass(inst.SaveState()), v > 0.5 ? 1 : 0);
    String128 text{};
    ASSERT_EQ(inst.controller().getParamStringByValue(rig::kBypass, v, text), kResultOk);
    EXPECT_EQ(ToUtf8(text), v > 0.5 ? "on" : "off");
    ParamValue back = -1;
    ASSERT_EQ(inst.controller().getParamValueByString(rig::kBypass, text, back), kResultOk);
    EXPECT_EQ(back, v);
    Audio<float> a = in, out(512);
    ASSERT_EQ(rig::Process(inst.processor(), &a, &out, 0, 512), kResultOk);
    EXPECT_EQ(SameAudio(out, in), v > 0.5) << v;
  }
  EXPECT_EQ(inst.controller().setParamNormalized(rig::kBypass, kNaN), kInvalidArgument);
  inst.component().setActive(0);
}

TEST(Units, OneRootUnitAndThePresetList) {
  Instance inst;
  EXPECT_EQ(inst.units().getUnitCount(), 1);
  UnitInfo u{};
  ASSERT_EQ(inst.units().getUnitInfo(0, u), kResultOk);
  EXPECT_EQ(u.id, 0);
  EXPECT_EQ(u.parentUnitId, -1);
  EXPECT_EQ(ToUtf8(u.name), "Root Unit");
  EXPECT_EQ(u.programListId, -1);
  EXPECT_EQ(inst.units().getUnitInfo(1, u), kInvalidArgument);
  EXPECT_EQ(inst.units().getProgramListCount(), 0);
  ProgramListInfo pl{};
  ASSERT_EQ(inst.units().getProgramListInfo(0, pl), kResultOk);
  EXPECT_EQ(static_cast<uint32>(pl.id), rig::kPreset);
  EXPECT_EQ(ToUtf8(pl.name), "Factory Presets");
  EXPECT_EQ(pl.programCount, 1);
  String128 name{};
  ASSERT_EQ(inst.units().getProgramName(pl.id, 0, name), kResultOk);
  EXPECT_EQ(ToUtf8(name), "-");
  ASSERT_EQ(inst.units().getProgramName(pl.id, 1, name), kResultOk);
  EXPECT_EQ(ToUtf8(name), "");
  EXPECT_EQ(inst.units().getSelectedUnit(), 0);
  UnitID unit = 5;
  String128 attr{};
  EXPECT_EQ(inst.units().getUnitByBus(kAudio, kInput, 0, 0, unit), kNotImplemented);
  EXPECT_EQ(inst.units().selectUnit(0), kNotImplemented);
  EXPECT_EQ(inst.units().getProgramInfo(pl.id, 0, "name", attr), kNotImplemented);
  EXPECT_EQ(inst.units().hasProgramPitchNames(pl.id, 0), kNotImplemented);
  EXPECT_EQ(inst.units().setUnitProgramData(0, 0, nullptr), kNotImplemented);
}

TEST(State, FreshInstanceSavesTheDefaultsIn140Bytes) {
  Instance inst;
  MemoryStream s;
  ASSERT_EQ(inst.controller().getState(&s), kResultOk);
  const auto& b = s.Bytes();
  ASSERT_EQ(b.size(), 140u);
  EXPECT_EQ(s.Writes(), 2);  // the parameter block in one write, then the bypass flag
  const double defaults[17] = {0, 0, 1, 1, 10, 10, 0, 2, -2, 0, 10, 10, 0, 2, -2, 0, 1};
  for (int i = 0; i < 17; ++i) EXPECT_EQ(rig::StateValue(b, i), defaults[i]) << i;
  EXPECT_EQ(rig::StateBypass(b), 0);
  EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 8), std::vector<uint8_t>(8, 0));
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 16, b.begin() + 24),
            (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 32, b.begin() + 40),
            (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0x24, 0x40}));
  // The component's own state is the same 140 bytes.
  MemoryStream c;
  ASSERT_EQ(inst.component().getState(&c), kResultOk);
  EXPECT_EQ(c.Bytes(), b);
  EXPECT_EQ(inst.component().getState(nullptr), kInvalidArgument);
  EXPECT_EQ(inst.controller().setState(nullptr), kInvalidArgument);
}

TEST(State, RestoreClampsEveryValue) {
  Instance inst;
  const struct { double stored, restored; } cases[] = {{5.0, 0.0}, {-100.0, -40.0}, {-12.5, -12.5}};
  for (const auto& c : cases) {
    auto state = inst.SaveState();
    rig::SetStateValue(state, 6, c.stored);
    ASSERT_EQ(inst.LoadState(state), kResultOk);
    EXPECT_EQ(rig::StateValue(inst.SaveState(), 6), c.restored) << c.stored;
  }
}

TEST(State, ShortStateLeavesTrailingParameters) {
  Instance inst;
  ASSERT_EQ(inst.controller().setParamNormalized(9, 0.5), kResultOk);    // makeup ch1 10 dB
  ASSERT_EQ(inst.controller().setParamNormalized(16, 0.25), kResultOk);  // dry/wet
  auto donor = inst.SaveState();
  rig::SetStateValue(donor, 4, 50.0);
  rig::SetStateValue(donor, 8, -1.0);
  rig::SetStateValue(donor, 9, 3.0);
  donor.resize(72);
  ASSERT_EQ(inst.LoadState(donor), kResultOk);
  auto now = inst.SaveState();
  EXPECT_EQ(rig::StateValue(now, 4), 50.0);
  EXPECT_EQ(rig::StateValue(now, 8), -1.0);
  EXPECT_EQ(rig::StateValue(now, 9), 10.0);
  EXPECT_EQ(rig::StateValue(now, 16), 0.25);
}

TEST(State, BypassFlagRoundTrips) {
  Instance inst;
  const struct {
    int32_t stored;
    double bypass;
  } cases[] = {{2, 1.0}, {0, 0.0}, {1, 1.0}, {-1, 1.0}};
  for (const auto& c : cases) {
    auto state = inst.SaveState();
    for (int b = 0; b < 4; ++b)
      state[136 + b] = static_cast<uint8_t>(static_cast<uint32_t>(c.stored) >> (8 * b));
    ASSERT_EQ(inst.LoadState(state), kResultOk);
    EXPECT_EQ(inst.controller().getParamNormalized(rig::kBypass), c.bypass) << c.stored;
    EXPECT_EQ(rig::StateBypass(inst.SaveState()), c.bypass > 0.5 ? 1 : 0);
  }
}

// Hosts restore a session and then set processing up: the restored bypass stays.
TEST(State, ASetUpAfterARestoreKeepsItsBypass) {
  Instance inst;
  auto state = inst.SaveState();
  state[136] = 1;
  ASSERT_EQ(inst.LoadState(state), kResultOk);
  ASSERT_EQ(inst.Setup(32), kResultOk);
  ASSERT_EQ(inst.component().setActive(1), kResultOk);
  EXPECT_EQ(inst.controller().getParamNormalized(rig::kBypass), 1.0);
  EXPECT_EQ(rig::StateBypass(inst.SaveState()), 1);
  const auto in = rig::TestSignal<float>(256);
  Audio<float> a = in, out(256);
  ASSERT_EQ(rig::Process(inst.processor(), &a, &out, 0, 256), kResultOk);
  EXPECT_TRUE(SameAudio(out, in));
  inst.component().setActive(0);
  // A fresh instance still starts processing.
  Instance fresh;
  ASSERT_EQ(fresh.Setup(32), kResultOk);
  EXPECT_EQ(fresh.controller().getParamNormalized(rig::kBypass), 0.0);
}

// A stream that hands over part of a state and then reports failure.
TEST(State, AStreamThatFailsPartWayChangesNothing) {
  Instance inst;
  ASSERT_EQ(inst.controller().setParamNormalized(4, 0.5), kResultOk);
  ASSERT_EQ(inst.controller().setParamNormalized(rig::kBypass, 1.0), kResultOk);
  const auto before = inst.SaveState();
  auto other = before;
  for (int i = 0; i < rig::kNumParams; ++i) rig::SetStateValue(other, i, -3.3 + i);
  other[136] = 0;
  for (const int32 cut : {0, 36, 100, 136}) {
    PartStream stream(other, cut);
    EXPECT_EQ(inst.controller().setState(&stream), kResultFalse) << cut;
    EXPECT_EQ(inst.SaveState(), before) << cut;
  }
}

// A value that is NaN or infinite refuses the whole state: the values before stay, whatever
// they were, and so does the bypass.
TEST(State, AValueThatIsNotFiniteRefusesTheWholeState) {
  Instance inst;
  ASSERT_EQ(inst.controller().setParamNormalized(4, 0.5), kResultOk);
  ASSERT_EQ(inst.controller().setParamNormalized(rig::kBypass, 1.0), kResultOk);
  const auto before = inst.SaveState();
  auto good = before;
  for (int i = 0; i < rig::kNumParams; ++i) rig::SetStateValue(good, i, -3.3 + i);
  good[136] = 0;
  const struct {
    int slot;
    double value;
    size_t length;
  } cases[] = {{0, kNaN, 140},  {6, kNaN, 140},  {16, kNaN, 140}, {9, kInf, 140},
               {4, -kInf, 140}, {3, -kNaN, 140}, {2, kNaN, 72},   {-1, kNaN, 140}};
  for (const auto& c : cases) {
    auto state = good;
    for (int i = 0; i < rig::kNumParams; ++i)
      if (c.slot < 0 || i == c.slot) rig::SetStateValue(state, i, c.value);
    state.resize(c.length);
    EXPECT_EQ(inst.LoadState(state), kResultFalse) << c.slot << " " << c.value;
    EXPECT_EQ(inst.SaveState(), before) << c.slot << " " << c.value;
  }
  // The same state with finite values loads.
  EXPECT_EQ(inst.LoadState(good), kResultOk);
  EXPECT_NE(inst.SaveState(), before);
}

TEST(State, ComponentStateIsAppliedOnceAndControllerAcceptsIt) {
  Instance inst;
  auto a = inst.SaveState();
  rig::SetStateValue(a, 4, 33.0);
  auto b = a;
  rig::SetStateValue(b, 4, 66.0);
  MemoryStream sa(a);
  ASSERT_EQ(inst.component().setState(&sa), kResultOk);
  MemoryStream sb(b);
  EXPECT_EQ(inst.controller().setComponentState(&sb), kResultOk);
  EXPECT_EQ(rig::StateValue(inst.SaveState(), 4), 33.0);
  EXPECT_EQ(inst.controller().setComponentState(nullptr), kInvalidArgument);
}

TEST(State, StreamThatRefusesWritesFailsTheSave) {
  Instance inst;
  FullStream full;
  EXPECT_EQ(inst.controller().getState(&full), kResultFalse);
  // A stream that delivers nothing leaves values alone and cannot give the bypass flag.
  ASSERT_EQ(inst.controller().setParamNormalized(4, 0.5), kResultOk);
  EXPECT_EQ(inst.controller().setState(&full), kResultFalse);
  EXPECT_DOUBLE_EQ(inst.controller().getParamNormalized(4), 0.5);
}

namespace {

// An instance set up and active, with the compressor working hard enough to change the signal.
struct Running : Instance {
  explicit Running(int bits = 32, int maxBlock = 512) {
    if (Setup(bits, 48000.0, maxBlock) != kResultOk) throw std::runtime_error("setup");
    controller().setParamNormalized(6, 0.6);   // threshold ch1 -25.6 dB
    controller().setParamNormalized(12, 0.6);  // threshold ch2
    controller().setParamNormalized(7, 0.3);   // ratio
    controller().setParamNormalized(13, 0.3);
    // Values set through the controller reach the graph with the next restore or change;
    // push them through the processing call as a host would.
    ParameterChanges changes;
    for (ParamID id : {6u, 12u, 7u, 13u}) changes.Set(id, controller().getParamNormalized(id));
    ProcessData flush{};
    flush.symbolicSampleSize = bits == 64 ? kSample64 : kSample32;
    flush.inputParameterChanges = &changes;
    if (processor().process(flush) != kResultOk) throw std::runtime_error("flush");
    component().setActive(1);
  }
  ~Running() { component().setActive(0); }
};

template <class T>
Audio<T> RunBlocks(Running& r, const Audio<T>& input, int block) {
  Audio<T> in = input;
  Audio<T> out(input.frames(), T(-3));
  for (int off = 0; off < input.frames(); off += block) {
    const int n = std::min(block, input.frames() - off);
    EXPECT_EQ(rig::Process(r.processor(), &in, &out, off, n), kResultOk);
  }
  return out;
}

}  // namespace

TEST(Process, CompressesAndThirtyTwoBitMatchesSixtyFourBit) {
  Running r32(32), r64(64);
  const auto in32 = rig::TestSignal<float>(4800);
  Audio<double> in64(4800);
  for (int c = 0; c < 2; ++c) std::copy(in32.ch[c].begin(), in32.ch[c].end(), in64.ch[c].begin());
  const auto out32 = RunBlocks(r32, in32, 512);
  const auto out64 = RunBlocks(r64, in64, 512);
  EXPECT_NE(out32.ch[0], in32.ch[0]);
  // Same double processing inside; only the narrowing at the edge differs.
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < 4800; ++i)
      ASSERT_EQ(out32.ch[c][i], static_cast<float>(out64.ch[c][i])) << c << " " << i;
}

TEST(Process, BlockSizeDoesNotChangeTheResult) {
  Running whole(32, 4800), pieces(32, 512), varying(32, 512);
  const auto in = rig::TestSignal<float>(4800);
  const auto ref = RunBlocks(whole, in, 4800);
  EXPECT_TRUE(SameAudio(RunBlocks(pieces, in, 512), ref));
  // Every size from 1 to the maximum in one run.
  Audio<float> inCopy = in, out(4800);
  int off = 0;
  for (int n = 1; off < 4800; n = n % 512 + 1) {
    const int len = std::min(n, 4800 - off);
    ASSERT_EQ(rig::Process(varying.processor(), &inCopy, &out, off, len), kResultOk);
    off += len;
  }
  EXPECT_TRUE(SameAudio(out, ref));
}

TEST(Process, BlockLongerThanTheSetUpMaximumIsProcessedInPieces) {
  Running small(32, 64), large(32, 4800);
  const auto in = rig::TestSignal<float>(4800);
  EXPECT_TRUE(SameAudio(RunBlocks(small, in, 4800), RunBlocks(large, in, 4800)));
}

TEST(Process, BypassAboveHalfCopiesInputAndHalfKeepsProcessing) {
  Running bypassed, half, plain;
  const auto in = rig::TestSignal<float>(1024);
  ParameterChanges on, halfway;
  on.Set(rig::kBypass, 0.51);
  halfway.Set(rig::kBypass, 0.5);
  Audio<float> a = in, outBypassed(1024), outHalf(1024);
  ASSERT_EQ(rig::Process(bypassed.processor(), &a, &outBypassed, 0, 1024, &on), kResultOk);
  EXPECT_TRUE(SameAudio(outBypassed, in));
  EXPECT_EQ(bypassed.controller().getParamNormalized(rig::kBypass), 1.0);
  EXPECT_EQ(rig::StateBypass(bypassed.SaveState()), 1);
  ASSERT_EQ(rig::Process(half.processor(), &a, &outHalf, 0, 1024, &halfway), kResultOk);
  EXPECT_TRUE(SameAudio(outHalf, RunBlocks(plain, in, 1024)));
  EXPECT_FALSE(SameAudio(outHalf, in));
}

TEST(Process, OnlyTheLastPointOfAQueueCounts) {
  Running r;
  ParameterChanges changes;
  auto& q = changes.Add(4);
  q.AddPoint(0, 0.1);
  q.AddPoint(10, 0.9);
  q.AddPoint(20, 0.5);
  ASSERT_EQ(rig::Process<float>(r.processor(), nullptr, nullptr, 0, 0, &changes), kResultOk);
  EXPECT_DOUBLE_EQ(r.controller().getParamNormalized(4), 0.5);

  // The same, filled through the interfaces as a host's own queues are (every vtable slot).
  ParameterChanges viaAbi;
  IParameterChanges& ic = viaAbi;
  int32 index = -1;
  IParamValueQueue* iq = ic.addParameterData(5, index);
  ASSERT_NE(iq, nullptr);
  EXPECT_EQ(index, 0);
  int32 point = -1;
  for (const auto& [offset, value] : {std::pair{0, 0.2}, {30, 0.8}, {60, 0.4}})
    ASSERT_EQ(iq->addPoint(offset, value, point), kResultOk);
  EXPECT_EQ(point, 2);
  ASSERT_EQ(rig::Process<float>(r.processor(), nullptr, nullptr, 0, 0, &viaAbi), kResultOk);
  EXPECT_DOUBLE_EQ(r.controller().getParamNormalized(5), 0.4);
}

TEST(Process, PresetChangeResetsEveryParameter) {
  Running r;
  ASSERT_NE(r.controller().getParamNormalized(6), 1.0);
  ParameterChanges changes;
  changes.Set(rig::kPreset, 0.3);
  ASSERT_EQ(rig::Process<float>(r.processor(), nullptr, nullptr, 0, 0, &changes), kResultOk);
  EXPECT_DOUBLE_EQ(r.controller().getParamNormalized(6), 1.0);
  EXPECT_DOUBLE_EQ(r.controller().getParamNormalized(7), 0.10050378152592121);
  // Identifiers it does not know are ignored.
  ParameterChanges unknown;
  unknown.Set(99, 0.7);
  unknown.Set(17, 0.7);
  EXPECT_EQ(rig::Process<float>(r.processor(), nullptr, nullptr, 0, 0, &unknown), kResultOk);
}

TEST(Process, ManyQueuesAreAllDelivered) {
  Running r;
  // More queues than one batch, the same ids again and again: the last one wins.
  ParameterChanges changes;
  for (int k = 0; k < 200; ++k) changes.Set(static_cast<ParamID>(k % 17), (k % 7) / 7.0);
  changes.Set(16, 0.25);
  ASSERT_EQ(rig::Process<float>(r.processor(), nullptr, nullptr, 0, 0, &changes), kResultOk);
  EXPECT_DOUBLE_EQ(r.controller().getParamNormalized(16), 0.25);
  EXPECT_DOUBLE_EQ(r.controller().getParamNormalized(15),
                   (185 % 7) / 7.0);  // k = 185 is the last for id 15
}

TEST(Process, ChangesApplyInTheHostsQueueOrderHoweverManyQueues) {
  // More queues than there are parameters, switches flipping the routing back and forth, and a
  // preset change in the middle that resets everything queued before it.
  struct Change {
    ParamID id;
    double value;
  };
  std::vector<Change> order;
  for (int k = 0; k < 90; ++k) order.push_back({static_cast<ParamID>(k % 17), (k % 9) / 8.0});
  order.push_back({rig::kPreset, 0.0});
  for (int k = 0; k < 60; ++k) {
    const int id = (k * 5) % 17 < 4 ? (k * 5) % 17 : 4 + k % 6;
    order.push_back({static_cast<ParamID>(id), (k % 5) / 4.0});
  }
  order.push_back({6, 0.55});
  order.push_back({12, 0.6});

  Running all;
  ParameterChanges changes;
  for (const Change& c : order) changes.Set(c.id, c.value);
  auto in = rig::TestSignal<float>(1024);
  Audio<float> outAll(1024);
  ASSERT_EQ(rig::Process(all.processor(), &in, &outAll, 0, 1024, &changes), kResultOk);

  // The same changes one queue per call, in the same order.
  Running single;
  for (const Change& c : order) {
    ParameterChanges one;
    one.Set(c.id, c.value);
    ASSERT_EQ(rig::Process<float>(single.processor(), nullptr, nullptr, 0, 0, &one), kResultOk);
  }
  Audio<float> outSingle(1024);
  ASSERT_EQ(rig::Process(single.processor(), &in, &outSingle, 0, 1024), kResultOk);

  EXPECT_TRUE(SameAudio(outAll, outSingle));
  for (ParamID id = 0; id < 17; ++id)
    EXPECT_EQ(all.controller().getParamNormalized(id), single.controller().getParamNormalized(id))
        << id;
  // Queued only before the preset: back at the default. Queued after it: the last value.
  EXPECT_DOUBLE_EQ(all.controller().getParamNormalized(16), 1.0);
  EXPECT_DOUBLE_EQ(all.controller().getParamNormalized(6), 0.55);
}

TEST(Process, FlushWithoutBuffersAndWithZeroChannels) {
  Running r;
  ParameterChanges changes;
  changes.Set(9, 0.5);
  ProcessData d{};
  d.symbolicSampleSize = kSample32;
  d.numSamples = 0;
  d.inputParameterChanges = &changes;
  ASSERT_EQ(r.processor().process(d), kResultOk);
  EXPECT_DOUBLE_EQ(r.controller().getParamNormalized(9), 0.5);

  AudioBusBuffers none[1]{};
  d.numSamples = 64;
  d.numInputs = 1;
  d.numOutputs = 1;
  d.inputs = none;
  d.outputs = none;
  d.inputParameterChanges = nullptr;
  EXPECT_EQ(r.processor().process(d), kResultOk);
  d.numInputs = 0;
  d.inputs = nullptr;
  EXPECT_EQ(r.processor().process(d), kResultOk);
  d.numSamples = -5;
  EXPECT_EQ(r.processor().process(d), kInvalidArgument);
}

TEST(Process, MissingInputIsSilenceAndMissingOutputIsNotWritten) {
  Running r;
  Audio<float> out(256, 7.0f);
  ASSERT_EQ(rig::Process<float>(r.processor(), nullptr, &out, 0, 256), kResultOk);
  EXPECT_EQ(out.ch[0], std::vector<float>(256, 0.0f));
  EXPECT_EQ(out.ch[1], std::vector<float>(256, 0.0f));
  auto in = rig::TestSignal<float>(256);
  EXPECT_EQ(rig::Process<float>(r.processor(), &in, nullptr, 0, 256), kResultOk);
  // Null channel pointers inside a bus are skipped too.
  float* nullChannels[2] = {nullptr, nullptr};
  AudioBusBuffers bus{2, 0, {nullChannels}};
  ProcessData d{};
  d.symbolicSampleSize = kSample32;
  d.numSamples = 32;
  d.numInputs = 1;
  d.numOutputs = 1;
  d.inputs = &bus;
  d.outputs = &bus;
  EXPECT_EQ(r.processor().process(d), kResultOk);
}

TEST(Process, SampleSizeOtherThanTheSetUpIsRefused) {
  Running r(32);
  Audio<double> in(64, 0.5), out(64, 7.0);
  EXPECT_EQ(rig::Process(r.processor(), &in, &out, 0, 64), kInvalidArgument);
  EXPECT_EQ(out.ch[0], std::vector<double>(64, 0.0));
}

TEST(Process, FlushOfNoSamplesDeliversChangesWhateverSampleSizeItNames) {
  // A flush has no buffers to misread; a host that leaves the record zeroed names 32 bits.
  Running r(64);
  ParameterChanges changes;
  changes.Set(9, 0.5);
  ProcessData d{};
  d.inputParameterChanges = &changes;
  ASSERT_EQ(d.symbolicSampleSize, kSample32);
  EXPECT_EQ(r.processor().process(d), kResultOk);
  EXPECT_DOUBLE_EQ(r.controller().getParamNormalized(9), 0.5);
}

TEST(Process, OutputIsNotFlaggedSilent) {
  Running r;
  auto in = rig::TestSignal<float>(64);
  Audio<float> out(64);
  float* ip[2] = {in.ch[0].data(), in.ch[1].data()};
  float* op[2] = {out.ch[0].data(), out.ch[1].data()};
  AudioBusBuffers inBus{2, 3, {ip}}, outBus{2, 3, {op}};
  ProcessData d{};
  d.symbolicSampleSize = kSample32;
  d.numSamples = 64;
  d.numInputs = 1;
  d.numOutputs = 1;
  d.inputs = &inBus;
  d.outputs = &outBus;
  ASSERT_EQ(r.processor().process(d), kResultOk);
  EXPECT_EQ(outBus.silenceFlags, 0u);
}

TEST(Process, OnAnotherThreadThanTheSetUp) {
  Running r;
  const auto in = rig::TestSignal<float>(2048);
  Audio<float> out;
  std::thread audio([&] { out = RunBlocks(r, in, 256); });
  audio.join();
  Running ref;
  EXPECT_TRUE(SameAudio(out, RunBlocks(ref, in, 256)));
}

TEST(Process, StateSaveRestoreAndRandomValuesWhileProcessing) {
  Running r;
  std::atomic<bool> stop{false};
  std::thread audio([&] {
    auto in = rig::TestSignal<float>(128);
    Audio<float> out(128);
    ParameterChanges changes;
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-0.2, 1.2);
    while (!stop.load()) {
      changes.Clear();
      changes.Set(static_cast<ParamID>(rng() % 17), u(rng));
      if (rng() % 5 == 0) changes.Set(rig::kBypass, u(rng));
      ASSERT_EQ(rig::Process(r.processor(), &in, &out, 0, 128, &changes), kResultOk);
      for (float v : out.ch[0]) ASSERT_TRUE(std::isfinite(v));
    }
  });
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  for (int k = 0; k < 40; ++k) {
    for (ParamID id = 0; id < 17; ++id) r.controller().setParamNormalized(id, u(rng));
    auto s = r.SaveState();
    ASSERT_EQ(s.size(), 140u);
    ASSERT_EQ(r.LoadState(s), kResultOk);
    MemoryStream cs;
    ASSERT_EQ(r.component().getState(&cs), kResultOk);
  }
  stop = true;
  audio.join();
}

// One bad input sample must not stick in the detector, and a quiet signal must not be faded in.

namespace {

struct BadSample {
  const char* name;
  double value;
  int bits;
  bool linked;
};

void PrintTo(const BadSample& b, std::ostream* os) {
  *os << b.name << (b.bits == 64 ? " 64-bit" : " 32-bit") << (b.linked ? " linked" : "");
}

class BadInput : public testing::TestWithParam<BadSample> {
protected:
  template <class T>
  void Check() {
    const BadSample& b = GetParam();
    constexpr int kFrames = 48000 + 9600, kBad = 4800;
    Running clean(b.bits), dirty(b.bits);
    if (b.linked) {
      for (Running* r : {&clean, &dirty}) {
        ParameterChanges link;
        link.Set(1, 1.0);
        ASSERT_EQ(rig::Process<T>(r->processor(), nullptr, nullptr, 0, 0, &link), kResultOk);
      }
    }
    const auto in = rig::TestSignal<T>(kFrames);
    Audio<T> bad = in;
    bad.ch[0][kBad] = static_cast<T>(b.value);  // 1e200 arrives as +Inf in 32 bits
    const auto ref = RunBlocks(clean, in, 512);
    const auto out = RunBlocks(dirty, bad, 512);
    for (int c = 0; c < 2; ++c) {
      for (int i = kBad + 1; i < kFrames; ++i) {
        ASSERT_TRUE(std::isfinite(out.ch[c][i])) << "channel " << c << " frame " << i;
        // Within a second the run matches one that never saw the sample, to 0.01 dB.
        if (i >= kBad + 48000 && ref.ch[c][i] != 0) {
          const double db = 20 * std::log10(std::fabs(double(out.ch[c][i]) / ref.ch[c][i]));
          ASSERT_LT(std::fabs(db), 0.01) << "channel " << c << " frame " << i;
        }
      }
    }
  }
};

TEST_P(BadInput, OneSampleNeverStaysInTheDetector) {
  if (GetParam().bits == 64)
    Check<double>();
  else
    Check<float>();
}

std::vector<BadSample> BadSamples() {
  std::vector<BadSample> cases;
  for (const auto& [name, value] : std::vector<std::pair<const char*, double>>{
           {"NaN", std::nan("")},
           {"PlusInf", std::numeric_limits<double>::infinity()},
           {"MinusInf", -std::numeric_limits<double>::infinity()},
           {"Huge", 1e200}})
    for (int bits : {32, 64})
      for (bool linked : {false, true}) cases.push_back({name, value, bits, linked});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Process, BadInput, testing::ValuesIn(BadSamples()),
                         [](const testing::TestParamInfo<BadSample>& info) {
                           return std::string(info.param.name) +
                                  (info.param.bits == 64 ? "64" : "32") +
                                  (info.param.linked ? "Linked" : "");
                         });

}  // namespace

// A compressor at rest applies no reduction: a quiet signal is unchanged from its first sample,
// in a new instance and after a reset at another rate.
TEST(Process, QuietSignalPassesUnchangedFromTheFirstSample) {
  Instance inst;
  ASSERT_EQ(inst.Setup(64, 48000.0, 512), kResultOk);
  ASSERT_EQ(inst.component().setActive(1), kResultOk);
  for (double rate : {48000.0, 96000.0}) {
    if (rate != 48000.0) {
      ASSERT_EQ(inst.component().setActive(0), kResultOk);
      ASSERT_EQ(inst.Setup(64, rate, 512), kResultOk);
      ASSERT_EQ(inst.component().setActive(1), kResultOk);
    }
    Audio<double> in(512), out(512, -3.0);
    for (int i = 0; i < 512; ++i)
      for (int c = 0; c < 2; ++c)
        in.ch[c][i] = 0.1 * std::sin(2 * M_PI * 1000.0 * i / rate + c);  // -20 dBFS
    ASSERT_EQ(rig::Process(inst.processor(), &in, &out, 0, 512), kResultOk);
    for (int c = 0; c < 2; ++c)
      for (int i = 0; i < 512; ++i)
        ASSERT_NEAR(out.ch[c][i], in.ch[c][i], 1e-12 * std::fabs(in.ch[c][i]))
            << rate << " channel " << c << " frame " << i;
  }
  inst.component().setActive(0);
}
