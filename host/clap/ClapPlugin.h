#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/IPlugAdapterCore.h"
#include "host/clap/ClapEditor.h"
#include "host/clap/ClapHostMisuse.h"
#include "host/clap/ClapPendingEdits.h"
#include "host/clap/abi/ext.h"
#include "host/clap/abi/preset.h"
#include "host/clap/abi/process.h"

// One plug-in instance as a CLAP host sees it: the clap::plugin object and its extensions over
// the framework's IPlugAdapterCore, as the VST3 object sits on it. The functions the host calls are
// noexcept trampolines (ClapPlugin.cpp), each running its method through the shared boundary
// and naming the thread the host calls it on; no behaviour of the plug-in lives here.
namespace claphost {

// The plug-in's id, what hosts store sessions under: it never changes.
inline constexpr char kPluginId[] = "com.veltrane.ortelstereocompressor";

// The plugin object's functions (ClapEntryPoints.cpp), without descriptor or instance.
const clap::plugin& PluginFunctions();

class ClapPlugin final : private IHostCallbacks {
public:
  ClapPlugin(const clap::host* host, std::unique_ptr<IPlugAdapterCore> plug);
  ~ClapPlugin() override;
  ClapPlugin(const ClapPlugin&) = delete;
  ClapPlugin& operator=(const ClapPlugin&) = delete;

  // The object handed to the host; its plugin_data is this instance.
  const clap::plugin* Plugin() const { return &mPlugin; }
  static ClapPlugin& Of(const clap::plugin* plugin) {
    return *static_cast<ClapPlugin*>(plugin->plugin_data);
  }
  static const clap::plugin_descriptor& Descriptor();

  // The plugin object.
  bool Init();
  bool Activate(double sampleRate, std::uint32_t maxFrames);
  void Deactivate();
  bool StartProcessing();
  void StopProcessing();
  void Reset();
  void OnMainThread();
  clap::process_status Process(const clap::process& data);
  static const void* Extension(const char* id);

  // Extensions.
  std::uint32_t AudioPortCount() const { return 1; }
  bool AudioPortInfo(std::uint32_t index, bool isInput, clap::audio_port_info& info) const;
  std::uint32_t Latency() const;
  const IPlugAdapterCore& Plug() const { return *mPlug; }
  void Flush(const clap::input_events* in, const clap::output_events* out);
  bool SaveState(const clap::ostream& stream);
  bool LoadState(const clap::istream& stream);
  // A factory preset by its load key, as the preset-load extension asks; the host is told the
  // outcome through its own preset-load extension when it has one.
  bool LoadPreset(std::uint32_t locationKind, const char* location, const char* loadKey);
  // The editor, between the host's create and destroy; null outside them.
  ClapEditor* Editor() { return mEditor.get(); }
  bool CreateEditor(const char* api, bool isFloating);
  void DestroyEditor();

  // The state's length: every parameter's value as 8 bytes, then the 4-byte bypass.
  std::uint32_t StateSize() const;

  // What the host does out of turn (reported in debug builds); also before destroy, which
  // deactivates an instance the host left active.
  HostMisuse& Misuse() { return mMisuse; }
  void BeforeDestroy();

private:
  // IHostCallbacks: edits made in the editor, reported through the next process or flush.
  void BeginEdit(int paramIdx) override;
  void PerformEdit(int paramIdx, double normalized) override;
  void EndEdit(int paramIdx) override;
  bool PopupContextMenu(int paramIdx, int x, int y) override;
  void RequestFlush();

  // The last value each parameter has among the events, applied before the block.
  void ApplyEvents(const clap::input_events* in);

  clap::plugin mPlugin;
  const clap::host* mHost;
  const clap::host_params* mHostParams = nullptr;  // from init
  const clap::host_preset_load* mHostPresetLoad = nullptr;
  std::unique_ptr<IPlugAdapterCore> mPlug;
  PendingEdits mPendingEdits;
  HostMisuse mMisuse;
  std::unique_ptr<ClapEditor> mEditor;
  std::vector<double> mLastValues;  // one per parameter in host order, NaN for none
  std::atomic<bool> mActive{false};
  std::atomic<bool> mProcessing{false};
};

}  // namespace claphost
