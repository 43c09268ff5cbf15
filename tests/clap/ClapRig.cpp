#include "ClapRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace claprig {

namespace {

const clap::plugin_entry* LoadEntry(const std::string& path, std::string& error) {
#if defined(_WIN32)
  std::wstring wide(path.begin(), path.end());
  HMODULE lib = LoadLibraryW(wide.c_str());
  if (lib == nullptr) {
    error = "cannot load " + path + ": error " + std::to_string(GetLastError());
    return nullptr;
  }
  auto* entry = reinterpret_cast<const clap::plugin_entry*>(GetProcAddress(lib, "clap_entry"));
#else
  void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) {
    error = dlerror();
    return nullptr;
  }
  auto* entry = static_cast<const clap::plugin_entry*>(dlsym(lib, "clap_entry"));
#endif
  if (entry == nullptr) error = "no clap_entry in " + path;
  return entry;
}

}  // namespace

const Module& SharedModule() {
  static Module module;
  if (module.factory == nullptr) {
    // The module this build made, or, for the release tests, the one an installer installed.
    const char* installed = std::getenv("ORTEL_TEST_INSTALLED_CLAP_MODULE");
    const std::string path = installed ? installed : ORTEL_CLAP_MODULE;
    std::string error;
    module.entry = LoadEntry(path, error);
    if (module.entry == nullptr) throw std::runtime_error(error);
    if (!module.entry->init(path.c_str())) throw std::runtime_error("init failed");
    module.factory =
        static_cast<const clap::plugin_factory*>(module.entry->get_factory(clap::kPluginFactoryId));
    if (module.factory == nullptr) throw std::runtime_error("no plug-in factory");
  }
  return module;
}

Host::Host() {
  mHost.clap_version = clap::kVersion;
  mHost.host_data = this;
  mHost.name = "ortel-clap-test";
  mHost.vendor = "Veltrane";
  mHost.url = "";
  mHost.version_text = "1";
  mHost.get_extension = Extension;
  mHost.request_restart = [](const clap::host*) {};
  mHost.request_process = [](const clap::host*) {};
  mHost.request_callback = [](const clap::host* h) { ++Of(h).callbackRequests; };
  mParams.rescan = [](const clap::host* h, std::uint32_t flags) { Of(h).rescans.push_back(flags); };
  mPresetLoad.on_error = [](const clap::host* h, std::uint32_t, const char*, const char* key,
                            std::int32_t, const char* msg) {
    Of(h).presetReports.push_back(std::string("error ") + (key ? key : "(null)") + ": " + msg);
  };
  mPresetLoad.loaded = [](const clap::host* h, std::uint32_t, const char*, const char* key) {
    Of(h).presetReports.push_back(std::string("loaded ") + key);
  };
  mParams.clear = [](const clap::host*, clap::id, std::uint32_t) {};
  mParams.request_flush = [](const clap::host* h) {
    ++Of(h).flushRequests;
    if (Of(h).onFlushRequest) Of(h).onFlushRequest();
  };
  mGui.resize_hints_changed = [](const clap::host*) {};
  mGui.request_resize = [](const clap::host* h, std::uint32_t w, std::uint32_t hgt) {
    Of(h).resizeRequests.insert(Of(h).resizeRequests.end(), {w, hgt});
    return true;
  };
  mGui.request_show = [](const clap::host*) { return true; };
  mGui.request_hide = [](const clap::host*) { return true; };
  mGui.closed = [](const clap::host*, bool) {};
  mTimers.register_timer = [](const clap::host* h, std::uint32_t period, clap::id* id) {
    Host& self = Of(h);
    *id = self.mNextTimer++;
    self.timers.push_back({*id, period});
    return true;
  };
  mTimers.unregister_timer = [](const clap::host* h, clap::id id) {
    auto& t = Of(h).timers;
    const auto it = std::find_if(t.begin(), t.end(), [&](const Timer& x) { return x.id == id; });
    if (it == t.end()) return false;
    t.erase(it);
    return true;
  };
  mFds.register_fd = [](const clap::host* h, int fd, std::uint32_t) {
    Of(h).fds.push_back(fd);
    return true;
  };
  mLog.log = [](const clap::host* h, clap::log_severity severity, const char* message) {
    if (severity == clap::kLogHostMisbehaving)
      Of(h).hostMisbehaving.emplace_back(message ? message : "(null)");
    else
      ++Of(h).otherLogs;
  };
  mThreadCheck.is_main_thread = [](const clap::host* h) { return !Of(h).onAudioThread; };
  mThreadCheck.is_audio_thread = [](const clap::host* h) { return Of(h).onAudioThread; };
  mFds.modify_fd = [](const clap::host*, int, std::uint32_t) { return true; };
  mFds.unregister_fd = [](const clap::host* h, int fd) {
    auto& f = Of(h).fds;
    const auto it = std::find(f.begin(), f.end(), fd);
    if (it == f.end()) return false;
    f.erase(it);
    return true;
  };
}

const void* Host::Extension(const clap::host* h, const char* id) {
  Host& self = Of(h);
  if (std::strcmp(id, clap::kExtParams) == 0) return &self.mParams;
  if (std::strcmp(id, clap::kExtGui) == 0) return &self.mGui;
  if (std::strcmp(id, clap::kExtTimerSupport) == 0 && self.offerTimers) return &self.mTimers;
  if (std::strcmp(id, clap::kExtPosixFdSupport) == 0 && self.offerFds) return &self.mFds;
  if (std::strcmp(id, clap::kExtLog) == 0 && self.offerLog) return &self.mLog;
  if (std::strcmp(id, clap::kExtThreadCheck) == 0 && self.offerThreadCheck)
    return &self.mThreadCheck;
  if (std::strcmp(id, clap::kExtPresetLoad) == 0 && self.offerPresetLoad) return &self.mPresetLoad;
  return nullptr;
}

InputEvents::InputEvents() {
  mList.ctx = this;
  mList.size = [](const clap::input_events* l) {
    return static_cast<std::uint32_t>(static_cast<const InputEvents*>(l->ctx)->mEvents.size());
  };
  mList.get = [](const clap::input_events* l, std::uint32_t i) -> const clap::event_header* {
    const auto& events = static_cast<const InputEvents*>(l->ctx)->mEvents;
    if (i >= events.size()) return nullptr;
    return reinterpret_cast<const clap::event_header*>(events[i].data());
  };
}

void InputEvents::Value(clap::id param, double value, std::uint32_t time) {
  clap::event_param_value e{};
  e.header = {sizeof e, time, clap::kCoreEventSpaceId, clap::kEventParamValue, 0};
  e.param_id = param;
  e.note_id = -1;
  e.port_index = e.channel = e.key = -1;
  e.value = value;
  Add(e.header);
}

void InputEvents::Add(const clap::event_header& header) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&header);
  // A copy of its own, allocated with the alignment any event needs.
  std::vector<std::uint8_t> copy(bytes, bytes + header.size);
  mEvents.push_back(std::move(copy));
}

OutputEvents::OutputEvents() {
  mList.ctx = this;
  mList.try_push = [](const clap::output_events* l, const clap::event_header* h) {
    auto& self = *static_cast<OutputEvents*>(l->ctx);
    if (self.refuse) return false;
    if (h->space_id != clap::kCoreEventSpaceId) return self.mEvents.push_back("other"), true;
    if (!(h->flags & clap::kEventIsLive)) ++self.notLive;
    if (h->type == clap::kEventParamValue && h->size == sizeof(clap::event_param_value)) {
      const auto& e = *reinterpret_cast<const clap::event_param_value*>(h);
      self.mEvents.push_back("value " + std::to_string(e.param_id));
      if (e.param_id < self.values.size()) self.values[e.param_id] = e.value;
    } else if ((h->type == clap::kEventParamGestureBegin ||
                h->type == clap::kEventParamGestureEnd) &&
               h->size == sizeof(clap::event_param_gesture)) {
      const auto& e = *reinterpret_cast<const clap::event_param_gesture*>(h);
      self.mEvents.push_back((h->type == clap::kEventParamGestureBegin ? "begin " : "end ") +
                             std::to_string(e.param_id));
    } else {
      self.mEvents.push_back("other");
    }
    return true;
  };
}

std::vector<std::string> OutputEvents::Take(bool foldRepeats) {
  std::vector<std::string> out;
  for (const std::string& e : mEvents)
    if (!foldRepeats || out.empty() || e != out.back()) out.push_back(e);
  mEvents.clear();
  return out;
}

OutStream::OutStream() {
  stream.ctx = this;
  stream.write = [](const clap::ostream* s, const void* buffer, std::uint64_t size) {
    auto& self = *static_cast<OutStream*>(s->ctx);
    const std::uint64_t n = std::min(size, self.chunk);
    const auto* b = static_cast<const std::uint8_t*>(buffer);
    self.bytes.insert(self.bytes.end(), b, b + n);
    return static_cast<std::int64_t>(n);
  };
}

InStream::InStream(std::vector<std::uint8_t> b) : bytes(std::move(b)) {
  stream.ctx = this;
  stream.read = [](const clap::istream* s, void* buffer, std::uint64_t size) -> std::int64_t {
    auto& self = *static_cast<InStream*>(s->ctx);
    if (self.pos >= self.failAt) return -1;
    const std::uint64_t n = std::min<std::uint64_t>(
        {size, self.chunk, self.bytes.size() - self.pos, self.failAt - self.pos});
    if (n > 0) std::memcpy(buffer, self.bytes.data() + self.pos, n);
    self.pos += n;
    return static_cast<std::int64_t>(n);
  };
}

Instance::Instance(Host& host) {
  const clap::plugin_factory* f = SharedModule().factory;
  plugin = f->create_plugin(f, host.Get(), f->get_plugin_descriptor(f, 0)->id);
  if (plugin == nullptr) throw std::runtime_error("create_plugin failed");
  if (!plugin->init(plugin)) throw std::runtime_error("init failed");
}

Instance::Instance(const clap::plugin* own) : plugin(own) {
  if (!plugin->init(plugin)) throw std::runtime_error("init failed");
}

Instance::~Instance() {
  if (processing) Stop();
  if (active) Deactivate();
  plugin->destroy(plugin);
}

bool Instance::Activate(double rate, std::uint32_t maxFrames) {
  active = plugin->activate(plugin, rate, 1, maxFrames);
  return active;
}

void Instance::Deactivate() {
  plugin->deactivate(plugin);
  active = false;
}

bool Instance::Start() {
  processing = plugin->start_processing(plugin);
  return processing;
}

void Instance::Stop() {
  plugin->stop_processing(plugin);
  processing = false;
}

double Instance::Value(clap::id param) const {
  double v = NAN;
  if (!Params().get_value(plugin, param, &v)) return NAN;
  return v;
}

std::string Instance::Text(clap::id param, double value) const {
  char text[256];
  if (!Params().value_to_text(plugin, param, value, text, sizeof text)) return "(none)";
  return text;
}

std::vector<std::uint8_t> Instance::Save() const {
  OutStream out;
  EXPECT_TRUE(State().save(plugin, &out.stream));
  return out.bytes;
}

bool Instance::Load(std::vector<std::uint8_t> bytes) const {
  InStream in(std::move(bytes));
  return State().load(plugin, &in.stream);
}

void Instance::Flush(const InputEvents* in, OutputEvents* out) const {
  const InputEvents none;
  Params().flush(plugin, (in ? in : &none)->Get(), out ? out->Get() : DiscardingEvents());
}

}  // namespace claprig
