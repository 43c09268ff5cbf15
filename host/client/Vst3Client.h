#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "host/vst3/abi/component.h"
#include "host/vst3/abi/controller.h"
#include "host/vst3/abi/host_application.h"
#include "host/vst3/abi/stream.h"

// The host's end of the VST3 interfaces, for our own tools and tests: load a module as the
// platform's hosts do (Vst3ClientModule.cpp, with Vst3ClientModule_linux.cpp / _win.cpp), create
// the class, and the small host objects (stream, parameter-change queues, host application) a
// plug-in calls back.
namespace vst3client {

// Reference counting for host objects that live on the stack or in a member:
// the count is tracked so tests can see a plug-in keeps no stray reference.
template <class Interface>
class HostObject : public Interface {
public:
  vst3::uint32 addRef() noexcept override { return ++mRefs; }
  vst3::uint32 release() noexcept override { return --mRefs; }
  vst3::uint32 Refs() const noexcept { return mRefs.load(); }

protected:
  bool Answers(const vst3::TUID iid) const noexcept {
    return vst3::FUnknown::iid.matches(iid) || Interface::iid.matches(iid);
  }
  vst3::tresult QueryOwn(const vst3::TUID iid, void** obj) noexcept {
    if (obj == nullptr) return vst3::kInvalidArgument;
    *obj = nullptr;
    if (!Answers(iid)) return vst3::kNoInterface;
    addRef();
    *obj = static_cast<Interface*>(this);
    return vst3::kResultOk;
  }

private:
  std::atomic<vst3::uint32> mRefs{1};
};

// A bus of a process call over the host's channel arrays, in the sample type T (float or
// double), which must be the set-up's.
template <class T>
vst3::AudioBusBuffers BusOf(T** channels, vst3::int32 numChannels) noexcept {
  vst3::AudioBusBuffers bus{};
  bus.numChannels = numChannels;
  if constexpr (sizeof(T) == sizeof(vst3::Sample64))
    bus.channelBuffers64 = channels;
  else
    bus.channelBuffers32 = channels;
  return bus;
}

class MemoryStream final : public HostObject<vst3::IBStream> {
public:
  MemoryStream() = default;
  explicit MemoryStream(std::vector<uint8_t> bytes) : mBytes(std::move(bytes)) {}

  vst3::tresult queryInterface(const vst3::TUID iid, void** obj) noexcept override {
    return QueryOwn(iid, obj);
  }
  vst3::tresult read(void* buffer, vst3::int32 numBytes,
                     vst3::int32* numBytesRead) noexcept override;
  vst3::tresult write(void* buffer, vst3::int32 numBytes,
                      vst3::int32* numBytesWritten) noexcept override;
  vst3::tresult seek(vst3::int64 pos, vst3::int32 mode, vst3::int64* result) noexcept override;
  vst3::tresult tell(vst3::int64* pos) noexcept override;

  const std::vector<uint8_t>& Bytes() const noexcept { return mBytes; }
  void Rewind() noexcept { mPos = 0; }
  int Writes() const noexcept { return mWrites; }

private:
  std::vector<uint8_t> mBytes;
  std::size_t mPos = 0;
  int mWrites = 0;
};

class ParamValueQueue final : public HostObject<vst3::IParamValueQueue> {
public:
  explicit ParamValueQueue(vst3::ParamID id) : mId(id) {}
  vst3::tresult queryInterface(const vst3::TUID iid, void** obj) noexcept override {
    return QueryOwn(iid, obj);
  }
  vst3::ParamID getParameterId() noexcept override { return mId; }
  vst3::int32 getPointCount() noexcept override { return static_cast<vst3::int32>(mPoints.size()); }
  vst3::tresult getPoint(vst3::int32 index, vst3::int32& sampleOffset,
                         vst3::ParamValue& value) noexcept override;
  vst3::tresult addPoint(vst3::int32 sampleOffset, vst3::ParamValue value,
                         vst3::int32& index) noexcept override;
  void AddPoint(vst3::int32 offset, double value) { mPoints.push_back({offset, value}); }

private:
  struct Point {
    vst3::int32 offset;
    double value;
  };
  vst3::ParamID mId;
  std::vector<Point> mPoints;
};

class ParameterChanges final : public HostObject<vst3::IParameterChanges> {
public:
  ParameterChanges() = default;
  ParameterChanges(const ParameterChanges&) = delete;
  ParameterChanges& operator=(const ParameterChanges&) = delete;
  ~ParameterChanges();

  vst3::tresult queryInterface(const vst3::TUID iid, void** obj) noexcept override {
    return QueryOwn(iid, obj);
  }
  vst3::int32 getParameterCount() noexcept override {
    return static_cast<vst3::int32>(mQueues.size());
  }
  vst3::IParamValueQueue* getParameterData(vst3::int32 index) noexcept override;
  vst3::IParamValueQueue* addParameterData(const vst3::ParamID& id,
                                           vst3::int32& index) noexcept override;

  // One queue per call, also for an id already queued (hosts should not, the plug-in must cope).
  ParamValueQueue& Add(vst3::ParamID id);
  void Set(vst3::ParamID id, double value) { Add(id).AddPoint(0, value); }
  void Clear();

private:
  std::vector<ParamValueQueue*> mQueues;
};

class HostApplication final : public HostObject<vst3::IHostApplication> {
public:
  explicit HostApplication(std::string name = "ortel-host") : mName(std::move(name)) {}
  vst3::tresult queryInterface(const vst3::TUID iid, void** obj) noexcept override {
    return QueryOwn(iid, obj);
  }
  vst3::tresult getName(vst3::String128 name) noexcept override;
  vst3::tresult createInstance(vst3::TUID, vst3::TUID, void** obj) noexcept override {
    if (obj) *obj = nullptr;
    return vst3::kNoInterface;
  }

private:
  std::string mName;
};

// A loaded module: dlopen and ModuleEntry (Linux) or LoadLibraryW and InitDll (Windows), then
// GetPluginFactory; the reverse on destruction.
class Module {
public:
  Module() = default;
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  // Accepts a bundle folder (…/Name.vst3) or the shared library itself.
  bool Load(const std::string& path, std::string& error);
  void Unload();
  vst3::IPluginFactory* Factory() const noexcept { return mFactory; }
  void* Symbol(const char* name) const noexcept;
  static std::string LibraryInBundle(const std::string& bundle);

private:
  // The per-platform parts: where a bundle keeps its library, opening and closing it, and the
  // module's own entry and exit functions.
  static std::string BundleLibraryFolder();
  static const char* LibraryExtension() noexcept;
  bool OpenLibrary(const std::string& lib, std::string& error);
  bool EnterModule(const std::string& lib, std::string& error);
  void ExitModule() noexcept;
  void CloseLibrary() noexcept;

  void* mLib = nullptr;
  vst3::IPluginFactory* mFactory = nullptr;
};

// The interfaces of one created instance of the module's audio class.
struct Instance {
  vst3::IComponent* component = nullptr;
  vst3::IAudioProcessor* processor = nullptr;
  vst3::IEditController* controller = nullptr;
  vst3::IUnitInfo* units = nullptr;

  Instance() = default;
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;
  ~Instance() { Reset(); }

  // Creates the first "Audio Module Class" of the factory.
  bool Create(vst3::IPluginFactory* factory, std::string& error);
  void Reset() noexcept;
};

// One instance driven through the VST3 sequence: initialise, buses, set-up, activate, start
// processing; process; stop processing, deactivate, terminate. Each step follows only once the
// one before it has succeeded, and the way back starts from wherever the session got to.
class Session {
public:
  explicit Session(std::string hostName = "ortel-host") : mApp(std::move(hostName)) {}
  ~Session() { Close(); }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Creates the factory's audio class, initialises it and asks for one active stereo bus each
  // way.
  bool Open(vst3::IPluginFactory* factory, std::string& error);
  // Sets processing up, activates and starts processing.
  bool Start(const vst3::ProcessSetup& setup, std::string& error);
  // kResultFalse without calling the plug-in unless started.
  vst3::tresult Process(vst3::ProcessData& data);
  // Stops processing and deactivates; Start may follow again.
  void Stop() noexcept;
  // Stops, terminates and lets go of the instance.
  void Close() noexcept;

  bool IsStarted() const noexcept { return mProcessing; }
  Instance& Plugin() noexcept { return mInstance; }
  vst3::IEditController& Controller() noexcept { return *mInstance.controller; }

private:
  HostApplication mApp;
  Instance mInstance;
  bool mInitialised = false;
  bool mActive = false;
  bool mProcessing = false;
};

std::string ToUtf8(const vst3::char16* text, std::size_t max = 128);
std::basic_string<vst3::char16> ToUtf16(const std::string& text);

}  // namespace vst3client
