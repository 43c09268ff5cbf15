// Our own declarations of the CLAP binary interface, core part: the version, the module's entry,
// the plug-in factory and descriptor, and the plug-in and host objects.
//
// Written from the format's published ABI facts for x86-64 Linux and Windows: plain C structs of
// function pointers in their published order, natural alignment, no packing. Both targets share
// one layout here, and the static checks below hold it to the published sizes and offsets.
#pragma once

#include <cstddef>
#include <cstdint>

namespace clap {

// The sizes and offsets checked below are those of a 64-bit target; a 32-bit build would have
// other ones and another calling convention on Windows.
static_assert(sizeof(void*) == 8, "the CLAP declarations assume x86-64");

using id = std::uint32_t;
inline constexpr id kInvalidId = UINT32_MAX;

inline constexpr std::size_t kNameSize = 256;
inline constexpr std::size_t kPathSize = 1024;

struct version {
  std::uint32_t major;
  std::uint32_t minor;
  std::uint32_t revision;
};

// The interface version this module is written against; hosts accept any 1.x.
inline constexpr version kVersion = {1, 2, 0};
constexpr bool VersionIsCompatible(const version& v) {
  return v.major >= 1;
}

struct plugin;
struct process;

struct host {
  version clap_version;
  void* host_data;
  const char* name;
  const char* vendor;
  const char* url;
  const char* version_text;  // "version" in the published text; renamed beside the type
  const void* (*get_extension)(const host* h, const char* extension_id);
  void (*request_restart)(const host* h);
  void (*request_process)(const host* h);
  void (*request_callback)(const host* h);
};

struct plugin_descriptor {
  version clap_version;
  const char* id;
  const char* name;
  const char* vendor;
  const char* url;
  const char* manual_url;
  const char* support_url;
  const char* version_text;  // "version"
  const char* description;
  const char* const* features;  // null-terminated
};

// Process status answered by plugin::process.
using process_status = std::int32_t;
inline constexpr process_status kProcessError = 0;
inline constexpr process_status kProcessContinue = 1;
inline constexpr process_status kProcessContinueIfNotQuiet = 2;
inline constexpr process_status kProcessTail = 3;
inline constexpr process_status kProcessSleep = 4;

struct plugin {
  const plugin_descriptor* desc;
  void* plugin_data;
  bool (*init)(const plugin* p);
  void (*destroy)(const plugin* p);
  bool (*activate)(const plugin* p, double sample_rate, std::uint32_t min_frames_count,
                   std::uint32_t max_frames_count);
  void (*deactivate)(const plugin* p);
  bool (*start_processing)(const plugin* p);
  void (*stop_processing)(const plugin* p);
  void (*reset)(const plugin* p);
  process_status (*process)(const plugin* p, const struct process* data);
  const void* (*get_extension)(const plugin* p, const char* extension_id);
  void (*on_main_thread)(const plugin* p);
};

inline constexpr char kPluginFactoryId[] = "clap.plugin-factory";

struct plugin_factory {
  std::uint32_t (*get_plugin_count)(const plugin_factory* f);
  const plugin_descriptor* (*get_plugin_descriptor)(const plugin_factory* f, std::uint32_t index);
  const plugin* (*create_plugin)(const plugin_factory* f, const host* h, const char* plugin_id);
};

// What the module exports as `clap_entry`.
struct plugin_entry {
  version clap_version;
  bool (*init)(const char* plugin_path);
  void (*deinit)();
  const void* (*get_factory)(const char* factory_id);
};

// Descriptor features this plug-in names.
inline constexpr char kFeatureAudioEffect[] = "audio-effect";
inline constexpr char kFeatureCompressor[] = "compressor";
inline constexpr char kFeatureStereo[] = "stereo";

static_assert(sizeof(version) == 12);
static_assert(sizeof(host) == 88);
static_assert(offsetof(host, host_data) == 16);
static_assert(offsetof(host, get_extension) == 56);
static_assert(offsetof(host, request_callback) == 80);
static_assert(sizeof(plugin_descriptor) == 88);
static_assert(offsetof(plugin_descriptor, id) == 16);
static_assert(offsetof(plugin_descriptor, version_text) == 64);
static_assert(offsetof(plugin_descriptor, features) == 80);
static_assert(sizeof(plugin) == 96);
static_assert(offsetof(plugin, init) == 16);
static_assert(offsetof(plugin, process) == 72);
static_assert(offsetof(plugin, on_main_thread) == 88);
static_assert(sizeof(plugin_factory) == 24);
static_assert(sizeof(plugin_entry) == 40);
static_assert(offsetof(plugin_entry, init) == 16);
static_assert(offsetof(plugin_entry, get_factory) == 32);

}  // namespace clap
