// The functions a host calls on a plug-in instance and its extensions. Each is noexcept, checks
// the instance pointer, and runs its method through the shared boundary: whatever the method
// throws becomes the answer named at the trampoline's GuardedCall (false, 0, null or nothing; for
// processing, silence and an error). Each line above a function names the thread the host may
// call it on, in the format's own terms.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "host/clap/ClapBoundary.h"
#include "host/clap/ClapParameters.h"
#include "host/clap/ClapPlugin.h"
#include "plugin/PluginConfig.h"

namespace claphost {

namespace {

// The method's answer, or `failed` for a null instance or anything thrown.
template <class Result, class Body>
Result GuardedCall(const clap::plugin* p, Result failed, Body&& body) noexcept {
  if (p == nullptr || p->plugin_data == nullptr) return failed;
  return Guarded(failed, [&] { return body(ClapPlugin::Of(p)); });
}

template <class Body>
void GuardedCall(const clap::plugin* p, Body&& body) noexcept {
  if (p == nullptr || p->plugin_data == nullptr) return;
  Guarded([&] { body(ClapPlugin::Of(p)); });
}

// ---- the plugin object

// [main-thread]
bool Init(const clap::plugin* p) noexcept {
  return GuardedCall(p, false, [](ClapPlugin& self) { return self.Init(); });
}

// [main-thread] Instances are made and deleted one at a time, as the plug-in class asks; one
// left active is deactivated first.
void Destroy(const clap::plugin* p) noexcept {
  if (p == nullptr || p->plugin_data == nullptr) return;
  Guarded([&] {
    ClapPlugin& self = ClapPlugin::Of(p);
    self.BeforeDestroy();
    std::lock_guard<std::mutex> lock(IPlugBase::CreationLock());
    delete &self;
  });
}

// [main-thread & !active] False for a rate the graph cannot run at.
bool Activate(const clap::plugin* p, double rate, std::uint32_t, std::uint32_t maxFrames) noexcept {
  return GuardedCall(p, false, [&](ClapPlugin& self) {
    self.Misuse().ExpectMainThread(HostMisuse::kActivate);
    return self.Activate(rate, maxFrames);
  });
}

// [main-thread & active]
void Deactivate(const clap::plugin* p) noexcept {
  GuardedCall(p, [](ClapPlugin& self) {
    self.Misuse().ExpectMainThread(HostMisuse::kDeactivate);
    self.Deactivate();
  });
}

// [audio-thread & active & !processing]
bool StartProcessing(const clap::plugin* p) noexcept {
  return GuardedCall(p, false, [](ClapPlugin& self) {
    self.Misuse().ExpectAudioThread(HostMisuse::kStartProcessing);
    return self.StartProcessing();
  });
}

// [audio-thread & active & processing]
void StopProcessing(const clap::plugin* p) noexcept {
  GuardedCall(p, [](ClapPlugin& self) {
    self.Misuse().ExpectAudioThread(HostMisuse::kStopProcessing);
    self.StopProcessing();
  });
}

// [audio-thread & active] A jump in the host's timeline: the next block starts as a fresh
// instance's would.
void Reset(const clap::plugin* p) noexcept {
  GuardedCall(p, [](ClapPlugin& self) {
    self.Misuse().ExpectAudioThread(HostMisuse::kReset);
    self.Reset();
  });
}

// [audio-thread & active & processing] Silence and an error for a null instance, one not
// active, or anything thrown.
clap::process_status Process(const clap::plugin* p, const clap::process* data) noexcept {
  if (data == nullptr) return clap::kProcessError;
  if (p == nullptr || p->plugin_data == nullptr) {
    WriteSilence(*data);
    return clap::kProcessError;
  }
  return GuardedProcess(*data, [&] {
    ClapPlugin& self = ClapPlugin::Of(p);
    self.Misuse().ExpectAudioThread(HostMisuse::kProcess);
    return self.Process(*data);
  });
}

// [thread-safe]
const void* GetExtension(const clap::plugin*, const char* id) noexcept {
  return Guarded<const void*>(nullptr, [&] { return ClapPlugin::Extension(id); });
}

// [main-thread] Asks the host for a flush when the last block left edits unreported.
void OnMainThread(const clap::plugin* p) noexcept {
  GuardedCall(p, [](ClapPlugin& self) { self.OnMainThread(); });
}

// ---- audio-ports: one stereo port each way

// [main-thread]
std::uint32_t AudioPortCount(const clap::plugin* p, bool) noexcept {
  return GuardedCall(p, 0u, [](ClapPlugin& self) { return self.AudioPortCount(); });
}

// [main-thread] False for any port but the first.
bool AudioPortGet(const clap::plugin* p, std::uint32_t index, bool isInput,
                  clap::audio_port_info* info) noexcept {
  if (info == nullptr) return false;
  return GuardedCall(p, false,
                     [&](ClapPlugin& self) { return self.AudioPortInfo(index, isInput, *info); });
}

// ---- params

// [main-thread]
std::uint32_t ParamsCount(const clap::plugin* p) noexcept {
  return GuardedCall(p, 0u, [](ClapPlugin& self) { return ParameterCount(self.Plug()); });
}

// [main-thread] False for a position that names no parameter.
bool ParamsGetInfo(const clap::plugin* p, std::uint32_t index, clap::param_info* info) noexcept {
  if (info == nullptr) return false;
  return GuardedCall(p, false,
                     [&](ClapPlugin& self) { return ParameterInfo(self.Plug(), index, *info); });
}

// [main-thread] False for an unknown id.
bool ParamsGetValue(const clap::plugin* p, clap::id id, double* value) noexcept {
  if (value == nullptr) return false;
  return GuardedCall(p, false,
                     [&](ClapPlugin& self) { return ParameterValue(self.Plug(), id, *value); });
}

// [main-thread] False for an unknown id, NaN, or no room for a single character.
bool ParamsValueToText(const clap::plugin* p, clap::id id, double value, char* out,
                       std::uint32_t capacity) noexcept {
  if (out == nullptr || capacity == 0) return false;
  return GuardedCall(p, false, [&](ClapPlugin& self) {
    std::string text;
    if (!ValueToText(self.Plug(), id, value, text)) return false;
    const std::size_t n = std::min<std::size_t>(text.size(), capacity - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return true;
  });
}

// [main-thread] False for an unknown id or a text that is no value.
bool ParamsTextToValue(const clap::plugin* p, clap::id id, const char* text,
                       double* value) noexcept {
  if (value == nullptr) return false;
  return GuardedCall(p, false,
                     [&](ClapPlugin& self) { return TextToValue(self.Plug(), id, text, *value); });
}

// [active ? audio-thread : main-thread], never while processing.
void ParamsFlush(const clap::plugin* p, const clap::input_events* in,
                 const clap::output_events* out) noexcept {
  GuardedCall(p, [&](ClapPlugin& self) { self.Flush(in, out); });
}

// ---- state

// [main-thread] False when the stream refuses the bytes.
bool StateSave(const clap::plugin* p, const clap::ostream* stream) noexcept {
  if (stream == nullptr) return false;
  return GuardedCall(p, false, [&](ClapPlugin& self) {
    self.Misuse().ExpectMainThread(HostMisuse::kStateSave);
    return self.SaveState(*stream);
  });
}

// [main-thread] False, changing nothing, for a stream that fails or holds less than a state.
bool StateLoad(const clap::plugin* p, const clap::istream* stream) noexcept {
  if (stream == nullptr) return false;
  return GuardedCall(p, false, [&](ClapPlugin& self) {
    self.Misuse().ExpectMainThread(HostMisuse::kStateLoad);
    return self.LoadState(*stream);
  });
}

// ---- latency and tail

// [main-thread & (being-activated | active)]
std::uint32_t LatencyGet(const clap::plugin* p) noexcept {
  return GuardedCall(p, 0u, [](ClapPlugin& self) { return self.Latency(); });
}

// [main-thread, audio-thread] The output ends with the input: no tail.
std::uint32_t TailGet(const clap::plugin*) noexcept {
  return 0;
}

// ---- gui: embedded windows only

// [main-thread]
bool GuiIsApiSupported(const clap::plugin*, const char* api, bool isFloating) noexcept {
  return Guarded(false, [&] { return ClapEditor::IsApiSupported(api, isFloating); });
}

// [main-thread]
bool GuiGetPreferredApi(const clap::plugin*, const char** api, bool* isFloating) noexcept {
  if (api == nullptr || isFloating == nullptr) return false;
  *api = kEditorApi;
  *isFloating = false;
  return true;
}

// [main-thread] False for another kind of window, a floating one, or a second editor.
bool GuiCreate(const clap::plugin* p, const char* api, bool isFloating) noexcept {
  return GuardedCall(p, false, [&](ClapPlugin& self) {
    self.Misuse().ExpectMainThread(HostMisuse::kGuiCreate);
    return self.CreateEditor(api, isFloating);
  });
}

// [main-thread]
void GuiDestroy(const clap::plugin* p) noexcept {
  GuardedCall(p, [](ClapPlugin& self) {
    self.Misuse().ExpectMainThread(HostMisuse::kGuiDestroy);
    self.DestroyEditor();
  });
}

// [main-thread] False outside 1 to 4 and without an editor.
bool GuiSetScale(const clap::plugin* p, double scale) noexcept {
  return GuardedCall(p, false, [&](ClapPlugin& self) {
    return self.Editor() != nullptr && self.Editor()->SetScale(scale);
  });
}

// [main-thread] The fixed size times the scale.
bool GuiGetSize(const clap::plugin* p, std::uint32_t* width, std::uint32_t* height) noexcept {
  if (width == nullptr || height == nullptr) return false;
  return GuardedCall(p, false, [&](ClapPlugin& self) {
    if (self.Editor() == nullptr) return false;
    *width = self.Editor()->Width();
    *height = self.Editor()->Height();
    return true;
  });
}

// [main-thread & !floating]
bool GuiCanResize(const clap::plugin*) noexcept {
  return false;
}

// [main-thread & !floating] No hints: the size is fixed.
bool GuiGetResizeHints(const clap::plugin*, clap::gui_resize_hints*) noexcept {
  return false;
}

// [main-thread & !floating] The only size there is.
bool GuiAdjustSize(const clap::plugin* p, std::uint32_t* width, std::uint32_t* height) noexcept {
  return GuiGetSize(p, width, height);
}

// [main-thread & !floating] True for the fixed size only.
bool GuiSetSize(const clap::plugin* p, std::uint32_t width, std::uint32_t height) noexcept {
  return GuardedCall(p, false, [&](ClapPlugin& self) {
    return self.Editor() != nullptr && width == self.Editor()->Width() &&
           height == self.Editor()->Height();
  });
}

// [main-thread & !floating]
bool GuiSetParent(const clap::plugin* p, const clap::window* parent) noexcept {
  if (parent == nullptr) return false;
  return GuardedCall(p, false, [&](ClapPlugin& self) {
    return self.Editor() != nullptr && self.Editor()->SetParent(*parent);
  });
}

// [main-thread & floating] There are no floating windows.
bool GuiSetTransient(const clap::plugin*, const clap::window*) noexcept {
  return false;
}

// [main-thread & floating]
void GuiSuggestTitle(const clap::plugin*, const char*) noexcept {}

// [main-thread] False without an embedded window.
bool GuiShow(const clap::plugin* p) noexcept {
  return GuardedCall(
      p, false, [](ClapPlugin& self) { return self.Editor() != nullptr && self.Editor()->Show(); });
}

// [main-thread] Unmapped, and its tick stopped, until shown again.
bool GuiHide(const clap::plugin* p) noexcept {
  return GuardedCall(
      p, false, [](ClapPlugin& self) { return self.Editor() != nullptr && self.Editor()->Hide(); });
}

// ---- the host's run loop (Linux)

// [main-thread]
void OnFd(const clap::plugin* p, int fd, std::uint32_t flags) noexcept {
  GuardedCall(p, [&](ClapPlugin& self) {
    if (self.Editor()) self.Editor()->OnFd(fd, flags);
  });
}

// [main-thread]
void OnTimer(const clap::plugin* p, clap::id timerId) noexcept {
  GuardedCall(p, [&](ClapPlugin& self) {
    if (self.Editor()) self.Editor()->OnTimer(timerId);
  });
}

// ---- presets

// [main-thread] A factory preset by its load key; the host hears of failure through on_error.
bool PresetLoadFromLocation(const clap::plugin* p, std::uint32_t kind, const char* location,
                            const char* loadKey) noexcept {
  return GuardedCall(p, false,
                     [&](ClapPlugin& self) { return self.LoadPreset(kind, location, loadKey); });
}

constexpr clap::plugin_audio_ports kAudioPorts{AudioPortCount, AudioPortGet};
constexpr clap::plugin_params kParams{ParamsCount,       ParamsGetInfo,     ParamsGetValue,
                                      ParamsValueToText, ParamsTextToValue, ParamsFlush};
constexpr clap::plugin_state kState{StateSave, StateLoad};
constexpr clap::plugin_latency kLatency{LatencyGet};
constexpr clap::plugin_tail kTail{TailGet};
constexpr clap::plugin_gui kGui{
    GuiIsApiSupported, GuiGetPreferredApi, GuiCreate,         GuiDestroy,    GuiSetScale,
    GuiGetSize,        GuiCanResize,       GuiGetResizeHints, GuiAdjustSize, GuiSetSize,
    GuiSetParent,      GuiSetTransient,    GuiSuggestTitle,   GuiShow,       GuiHide};
constexpr clap::plugin_posix_fd_support kPosixFd{OnFd};
constexpr clap::plugin_timer_support kTimer{OnTimer};
constexpr clap::plugin_preset_load kPresetLoad{PresetLoadFromLocation};

}  // namespace

const void* ClapPlugin::Extension(const char* id) {
  if (id == nullptr) return nullptr;
  struct Entry {
    const char* id;
    const void* extension;
  };
  static constexpr Entry kExtensions[] = {
    {clap::kExtAudioPorts, &kAudioPorts},
    {clap::kExtParams, &kParams},
    {clap::kExtState, &kState},
    {clap::kExtLatency, &kLatency},
    {clap::kExtTail, &kTail},
    {clap::kExtGui, &kGui},
    {clap::kExtPresetLoad, &kPresetLoad},
    {clap::kExtPresetLoadCompat, &kPresetLoad},
#if !defined(_WIN32)
    {clap::kExtPosixFdSupport, &kPosixFd},
    {clap::kExtTimerSupport, &kTimer},
#endif
  };
  for (const Entry& e : kExtensions)
    if (std::strcmp(id, e.id) == 0) return e.extension;
  return nullptr;
}

const clap::plugin_descriptor& ClapPlugin::Descriptor() {
  static const char* const features[] = {clap::kFeatureAudioEffect, clap::kFeatureCompressor,
                                         clap::kFeatureStereo, nullptr};
  static const clap::plugin_descriptor descriptor{clap::kVersion,
                                                  kPluginId,
                                                  PluginConfig::kPluginName,
                                                  PluginConfig::kVendorName,
                                                  PluginConfig::kVendorUrl,
                                                  "",
                                                  "",
                                                  PluginConfig::kVersionString,
                                                  "Stereo dynamics compressor",
                                                  features};
  return descriptor;
}

const clap::plugin& PluginFunctions() {
  static constexpr clap::plugin functions{
      nullptr,         nullptr,        Init,  Destroy, Activate,     Deactivate,
      StartProcessing, StopProcessing, Reset, Process, GetExtension, OnMainThread};
  return functions;
}

}  // namespace claphost
