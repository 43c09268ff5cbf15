// The processing side: IComponent, IAudioProcessor, the process-call records
// and the parameter-change queues a host passes into each block.
#pragma once

#include "host/vst3/abi/base.h"
#include "host/vst3/abi/stream.h"

namespace vst3 {

using MediaType = int32;
using BusDirection = int32;
using BusType = int32;
using IoMode = int32;
using ParamID = uint32;
using ParamValue = double;
using SpeakerArrangement = uint64;
using Sample32 = float;
using Sample64 = double;
using SampleRate = double;

// The enumerations are unnamed and fixed to int32, so the constants convert to the integer aliases
// in the method signatures. A caller can therefore pass a number outside the list, and an
// implementation has to handle one.
enum : MediaType { kAudio = 0, kEvent = 1 };
enum : BusDirection { kInput = 0, kOutput = 1 };
enum : BusType { kMain = 0, kAux = 1 };
enum : IoMode { kSimple = 0, kAdvanced = 1, kOfflineProcessing = 2 };

// Goes into symbolicSampleSize and decides which pointer of the AudioBusBuffers union is valid;
// the next enumeration goes into processMode.
enum : int32 { kSample32 = 0, kSample64 = 1 };
enum : int32 { kRealtime = 0, kPrefetch = 1, kOffline = 2 };

// Class flag of an audio component that also works in simple I/O mode.
enum : uint32 { kDistributable = 1 << 0, kSimpleModeSupported = 1 << 1 };

namespace speaker {
constexpr uint64 kL = 1ull << 0;
constexpr uint64 kR = 1ull << 1;
// Mono has its own speaker bit rather than reusing kL, so an arrangement of kL alone has one
// channel but does not compare equal to kMono.
constexpr uint64 kM = 1ull << 19;
constexpr SpeakerArrangement kEmpty = 0;
constexpr SpeakerArrangement kMono = kM;
constexpr SpeakerArrangement kStereo = kL | kR;

// Each pass clears the lowest set bit, so the loop runs once per speaker: kStereo goes 0b11, 0b10,
// 0 and gives 2. kEmpty gives 0.
constexpr int32 count(SpeakerArrangement arr) noexcept {
  int32 n = 0;
  for (; arr != 0; arr &= arr - 1) ++n;
  return n;
}
}  // namespace speaker

struct BusInfo {
  enum : uint32 { kDefaultActive = 1 << 0, kIsControlVoltage = 1 << 1 };

  MediaType mediaType;
  BusDirection direction;
  int32 channelCount;
  String128 name;
  BusType busType;
  uint32 flags;
};
// The fields need at most 4-byte alignment, so there is no padding: 12 bytes, 256 for the 128
// UTF-16 units of the name, then two 4-byte fields make 276.
static_assert(sizeof(BusInfo) == 276);
static_assert(offsetof(BusInfo, channelCount) == 8);
static_assert(offsetof(BusInfo, name) == 12);
static_assert(offsetof(BusInfo, busType) == 268);
static_assert(offsetof(BusInfo, flags) == 272);

struct RoutingInfo {
  MediaType mediaType;
  int32 busIndex;
  int32 channel;
};
static_assert(sizeof(RoutingInfo) == 12);

// Host and plug-in call each other through the virtual table, so the declaration order is the
// interface: inserting, removing or reordering a method shifts the slots after it and makes a host
// call the wrong function.
struct IComponent : IPluginBase {
  virtual tresult getControllerClassId(TUID classId) = 0;
  virtual tresult setIoMode(IoMode mode) = 0;
  virtual int32 getBusCount(MediaType type, BusDirection dir) = 0;
  // The index counts from 0 within one media type and direction, up to getBusCount for the same
  // pair, so audio input 0 and audio output 0 are different buses.
  virtual tresult getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) = 0;
  virtual tresult getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) = 0;
  virtual tresult activateBus(MediaType type, BusDirection dir, int32 index, TBool state) = 0;
  // The host calls setupProcessing while the component is inactive, then setActive(true) and
  // setProcessing(true) before the process calls, and undoes the last two in reverse order.
  virtual tresult setActive(TBool state) = 0;
  virtual tresult setState(IBStream* state) = 0;
  virtual tresult getState(IBStream* state) = 0;

  static constexpr Uid iid = Uid::fromWords(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
};

// Holds one parameter's changes within a block, each point pairing a sample offset from the
// block's start with a normalized value.
struct IParamValueQueue : FUnknown {
  virtual ParamID getParameterId() = 0;
  virtual int32 getPointCount() = 0;
  virtual tresult getPoint(int32 index, int32& sampleOffset, ParamValue& value) = 0;
  virtual tresult addPoint(int32 sampleOffset, ParamValue value, int32& index) = 0;

  static constexpr Uid iid = Uid::fromWords(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);
};

struct IParameterChanges : FUnknown {
  virtual int32 getParameterCount() = 0;
  virtual IParamValueQueue* getParameterData(int32 index) = 0;
  // The index is an output: it receives the position of the returned queue, as getParameterData
  // counts them.
  virtual IParamValueQueue* addParameterData(const ParamID& id, int32& index) = 0;

  static constexpr Uid iid = Uid::fromWords(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);
};

struct IEventList;      // not used: the plug-in takes no events
struct ProcessContext;  // not used: the plug-in needs no transport information

struct ProcessSetup {
  int32 processMode;
  int32 symbolicSampleSize;
  int32 maxSamplesPerBlock;
  SampleRate sampleRate;
};
// Three int32 fields end at 12, and the double needs 8-byte alignment, so 4 bytes of padding put
// sampleRate at 16.
static_assert(sizeof(ProcessSetup) == 24);
static_assert(offsetof(ProcessSetup, maxSamplesPerBlock) == 8);
static_assert(offsetof(ProcessSetup, sampleRate) == 16);

struct AudioBusBuffers {
  int32 numChannels;
  uint64 silenceFlags;
  // Both pointers share offset 16 and nothing in this record says which one applies; read the one
  // that matches symbolicSampleSize in ProcessData.
  union {
    Sample32** channelBuffers32;
    Sample64** channelBuffers64;
  };
};
static_assert(sizeof(AudioBusBuffers) == 24);
static_assert(offsetof(AudioBusBuffers, silenceFlags) == 8);
static_assert(offsetof(AudioBusBuffers, channelBuffers32) == 16);
static_assert(offsetof(AudioBusBuffers, channelBuffers64) == 16);

struct ProcessData {
  int32 processMode;
  int32 symbolicSampleSize;
  // At most maxSamplesPerBlock from the setup, and it can be 0 when a host only delivers parameter
  // changes.
  int32 numSamples;
  int32 numInputs;
  int32 numOutputs;
  AudioBusBuffers* inputs;
  AudioBusBuffers* outputs;
  // Null is possible when the host has no changes to pass, so test it before use.
  IParameterChanges* inputParameterChanges;
  IParameterChanges* outputParameterChanges;
  // The pointed-to types are incomplete here, but these slots must stay: without them
  // processContext would leave offset 72.
  IEventList* inputEvents;
  IEventList* outputEvents;
  ProcessContext* processContext;
};
// Five int32 fields take 20 bytes, padding brings that to 24, and seven 8-byte pointers end at 80.
static_assert(sizeof(ProcessData) == 80);
static_assert(offsetof(ProcessData, numSamples) == 8);
static_assert(offsetof(ProcessData, numOutputs) == 16);
static_assert(offsetof(ProcessData, inputs) == 24);
static_assert(offsetof(ProcessData, outputs) == 32);
static_assert(offsetof(ProcessData, inputParameterChanges) == 40);
static_assert(offsetof(ProcessData, outputParameterChanges) == 48);
static_assert(offsetof(ProcessData, inputEvents) == 56);
static_assert(offsetof(ProcessData, outputEvents) == 64);
static_assert(offsetof(ProcessData, processContext) == 72);

struct IAudioProcessor : FUnknown {
  // Each array has one bitmask per bus, and speaker::count of an entry gives that bus's channel
  // count.
  virtual tresult setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                     SpeakerArrangement* outputs, int32 numOuts) = 0;
  virtual tresult getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) = 0;
  virtual tresult canProcessSampleSize(int32 symbolicSampleSize) = 0;
  virtual uint32 getLatencySamples() = 0;
  virtual tresult setupProcessing(ProcessSetup& setup) = 0;
  virtual tresult setProcessing(TBool state) = 0;
  virtual tresult process(ProcessData& data) = 0;
  virtual uint32 getTailSamples() = 0;

  static constexpr Uid iid = Uid::fromWords(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);
};

}  // namespace vst3
