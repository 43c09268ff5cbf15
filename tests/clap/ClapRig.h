#pragma once

// A small CLAP host for the tests, on the same declarations as the module: loads the built
// module once per process through clap_entry and its factory, and drives one instance with
// audio, parameter events and streams of its own.
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/clap/abi/ext.h"
#include "host/clap/abi/preset.h"
#include "host/clap/abi/process.h"
#include "tests/host/Vst3Rig.h"

namespace claprig {

constexpr clap::id kBypass = 1651532147;  // 'bpas'
constexpr int kNumParams = 17;            // the plug-in's own, without the bypass

struct Module {
  const clap::plugin_entry* entry = nullptr;
  const clap::plugin_factory* factory = nullptr;
};
const Module& SharedModule();  // loaded on first use, fails the test if it cannot be

// What the plug-in asked of the host, and the host extensions it is offered.
class Host {
public:
  Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;
  const clap::host* Get() const { return &mHost; }

  bool offerTimers = true;
  bool offerFds = true;
  // clap.log, and clap.thread-check answering from `onAudioThread` which thread a call is on
  // (this host makes every call on the test's thread).
  bool offerLog = false;
  bool offerThreadCheck = false;
  bool onAudioThread = false;
  std::vector<std::string> hostMisbehaving;  // what the plug-in logged as such
  int otherLogs = 0;
  int flushRequests = 0;
  std::function<void()> onFlushRequest;  // run inside request_flush, as a host's answer
  int callbackRequests = 0;
  std::vector<std::uint32_t> resizeRequests;  // width, height, ...
  struct Timer {
    clap::id id;
    std::uint32_t periodMs;
  };
  std::vector<Timer> timers;
  std::vector<int> fds;
  // The preset-load extension: what the plug-in reported, as "loaded KEY" or "error KEY: MESSAGE".
  bool offerPresetLoad = true;
  std::vector<std::string> presetReports;
  std::vector<std::uint32_t> rescans;  // the flags of each params rescan

private:
  static Host& Of(const clap::host* h) { return *static_cast<Host*>(h->host_data); }
  static const void* Extension(const clap::host* h, const char* id);
  clap::host mHost{};
  clap::host_params mParams{};
  clap::host_gui mGui{};
  clap::host_timer_support mTimers{};
  clap::host_posix_fd_support mFds{};
  clap::host_log mLog{};
  clap::host_thread_check mThreadCheck{};
  clap::host_preset_load mPresetLoad{};
  clap::id mNextTimer = 7;
};

// Parameter events for one block, in time order.
class InputEvents {
public:
  InputEvents();
  void Value(clap::id param, double value, std::uint32_t time = 0);
  void Add(const clap::event_header& header);  // any other event, copied
  const clap::input_events* Get() const { return &mList; }

private:
  std::vector<std::vector<std::uint8_t>> mEvents;
  clap::input_events mList{};
};

// What the plug-in pushed: "begin 4", "value 4", "end 4", with each value kept.
class OutputEvents {
public:
  OutputEvents();
  const clap::output_events* Get() const { return &mList; }
  // The events so far, repeats folded into one unless asked not to, and cleared.
  std::vector<std::string> Take(bool foldRepeats = true);
  std::vector<double> values = std::vector<double>(kNumParams, NAN);
  bool refuse = false;  // a host list that is full
  int notLive = 0;      // parameter events pushed without the live flag

private:
  std::vector<std::string> mEvents;
  clap::output_events mList{};
};

// Streams over memory: the input one delivers at most `chunk` bytes a read and fails (-1)
// once `failAt` bytes have gone.
struct OutStream {
  OutStream();
  std::vector<std::uint8_t> bytes;
  std::uint64_t chunk = UINT64_MAX;
  clap::ostream stream{};
};
struct InStream {
  explicit InStream(std::vector<std::uint8_t> b);
  std::vector<std::uint8_t> bytes;
  std::size_t pos = 0;
  std::uint64_t chunk = UINT64_MAX;
  std::size_t failAt = SIZE_MAX;
  clap::istream stream{};
};

class Instance {
public:
  explicit Instance(Host& host);  // created by the module's factory and initialised
  // An instance made in the test's own process, initialised here and destroyed with the object.
  explicit Instance(const clap::plugin* own);
  ~Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  const clap::plugin* plugin = nullptr;
  template <class T>
  const T* Ext(const char* id) const {
    return static_cast<const T*>(plugin->get_extension(plugin, id));
  }
  const clap::plugin_params& Params() const { return *Ext<clap::plugin_params>(clap::kExtParams); }
  const clap::plugin_state& State() const { return *Ext<clap::plugin_state>(clap::kExtState); }
  const clap::plugin_gui& Gui() const { return *Ext<clap::plugin_gui>(clap::kExtGui); }

  bool Activate(double rate = 48000.0, std::uint32_t maxFrames = 512);
  void Deactivate();
  bool Start();
  void Stop();
  double Value(clap::id param) const;
  std::string Text(clap::id param, double value) const;  // "(none)" when refused
  std::vector<std::uint8_t> Save() const;
  bool Load(std::vector<std::uint8_t> bytes) const;
  void Flush(const InputEvents* in, OutputEvents* out = nullptr) const;

  bool active = false;
  bool processing = false;
};

template <class T>
using Audio = rig::Audio<T>;

// A host's output list that takes every event and keeps none (and allocates nothing).
inline const clap::output_events* DiscardingEvents() {
  static const clap::output_events list{
      nullptr, [](const clap::output_events*, const clap::event_header*) { return true; }};
  return &list;
}

// One process call on frames [offset, offset + n) of the given buffers; null for no port.
template <class T>
clap::process_status Process(const Instance& instance, Audio<T>* in, Audio<T>* out, int offset,
                             int n, const InputEvents* events = nullptr,
                             OutputEvents* outEvents = nullptr) {
  T* inPtr[2] = {nullptr, nullptr};
  T* outPtr[2] = {nullptr, nullptr};
  clap::audio_buffer inPort{}, outPort{};
  for (int c = 0; c < 2; ++c) {
    if (in) inPtr[c] = in->ch[c].data() + offset;
    if (out) outPtr[c] = out->ch[c].data() + offset;
  }
  inPort.channel_count = outPort.channel_count = 2;
  if constexpr (sizeof(T) == 8) {
    inPort.data64 = inPtr;
    outPort.data64 = outPtr;
  } else {
    inPort.data32 = inPtr;
    outPort.data32 = outPtr;
  }
  outPort.constant_mask = ~0ull;  // the plug-in must clear it
  const InputEvents none;
  clap::process p{};
  p.steady_time = offset;
  p.frames_count = static_cast<std::uint32_t>(n);
  p.audio_inputs = in ? &inPort : nullptr;
  p.audio_inputs_count = in ? 1 : 0;
  p.audio_outputs = out ? &outPort : nullptr;
  p.audio_outputs_count = out ? 1 : 0;
  p.in_events = (events ? events : &none)->Get();
  p.out_events = outEvents ? outEvents->Get() : DiscardingEvents();
  const clap::process_status status = instance.plugin->process(instance.plugin, &p);
  // Audio written must not be marked constant: a status no host knows reports that.
  if (out && status == clap::kProcessContinue && outPort.constant_mask != 0) return -1;
  return status;
}

}  // namespace claprig
