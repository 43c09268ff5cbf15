// Our own declarations of the CLAP binary interface, presets: the preset-discovery factory with
// its provider, indexer and metadata receiver, and the preset-load extension's two halves.
// Written from the format's published ABI facts (stable since CLAP 1.2), checked below as the
// other declarations are.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/clap/abi/plugin.h"

namespace clap {

// The stable ids, and the ones hosts written against the drafts before 1.2 ask for; the
// interfaces behind both are the same.
inline constexpr char kPresetDiscoveryFactoryId[] = "clap.preset-discovery-factory/2";
// The host's request is compared as a whole string, so a lookup has to test for both spellings; a
// host asking with the one left out would find no presets.
inline constexpr char kPresetDiscoveryFactoryIdCompat[] = "clap.preset-discovery-factory/draft-2";
inline constexpr char kExtPresetLoad[] = "clap.preset-load/2";
// The draft mark stands before the slash here but after it in the factory's id, so neither compat
// string can be built from the other's pattern.
inline constexpr char kExtPresetLoadCompat[] = "clap.preset-load.draft/2";

using timestamp = std::uint64_t;  // seconds since 1970; 0 for unknown

// The kind decides how the location string beside it is read: a path for a file, nothing at all
// for the plug-in's own presets.
inline constexpr std::uint32_t kPresetLocationFile = 0;
inline constexpr std::uint32_t kPresetLocationPlugin = 1;  // inside the plug-in; location null

// Single bits, combined with or: factory content that is also a favorite is 1 | 8 = 9.
inline constexpr std::uint32_t kPresetIsFactoryContent = 1u << 0;
inline constexpr std::uint32_t kPresetIsUserContent = 1u << 1;
inline constexpr std::uint32_t kPresetIsDemoContent = 1u << 2;
inline constexpr std::uint32_t kPresetIsFavorite = 1u << 3;

// An id is only meaningful within its plug-in format, so the two strings travel together.
struct universal_plugin_id {
  const char* abi;  // "clap" for a CLAP plug-in
  const char* id;
};

// The host's collector for one get_metadata call. It works as a sequence: begin_preset opens a
// preset, and the calls after it describe that preset until the next begin_preset. A file holding
// three presets therefore gives three such runs.
struct preset_discovery_metadata_receiver {
  void* receiver_data;
  void (*on_error)(const preset_discovery_metadata_receiver* r, std::int32_t os_error,
                   const char* error_message);
  // False tells the provider to stop calling the receiver. The load_key picks one preset out of a
  // container file and comes back unchanged in plugin_preset_load::from_location.
  bool (*begin_preset)(const preset_discovery_metadata_receiver* r, const char* name,
                       const char* load_key);
  void (*add_plugin_id)(const preset_discovery_metadata_receiver* r,
                        const universal_plugin_id* plugin_id);
  void (*set_soundpack_id)(const preset_discovery_metadata_receiver* r, const char* soundpack_id);
  // A preset for which this is not called takes the flags of its declared location.
  void (*set_flags)(const preset_discovery_metadata_receiver* r, std::uint32_t flags);
  void (*add_creator)(const preset_discovery_metadata_receiver* r, const char* creator);
  void (*set_description)(const preset_discovery_metadata_receiver* r, const char* description);
  void (*set_timestamps)(const preset_discovery_metadata_receiver* r, timestamp creation_time,
                         timestamp modification_time);
  void (*add_feature)(const preset_discovery_metadata_receiver* r, const char* feature);
  void (*add_extra_info)(const preset_discovery_metadata_receiver* r, const char* key,
                         const char* value);
};

struct preset_discovery_filetype {
  const char* name;
  const char* description;
  // Given without the leading dot.
  const char* file_extension;
};

struct preset_discovery_location {
  std::uint32_t flags;
  const char* name;
  // A 32-bit field between pointers: four bytes of padding follow it, as they do flags, which puts
  // location at 24 and not 20.
  std::uint32_t kind;
  const char* location;
};

struct preset_discovery_soundpack {
  std::uint32_t flags;
  const char* soundpack_id;  // "id"
  const char* name;
  const char* description;
  const char* homepage_url;
  const char* vendor;
  const char* image_path;
  timestamp release_timestamp;
};

struct preset_discovery_provider_descriptor {
  version clap_version;
  const char* provider_id;  // "id"
  const char* name;
  const char* vendor;
};

// C function pointers carry no object, so each call passes the provider itself and its state hangs
// off provider_data.
struct preset_discovery_provider {
  const preset_discovery_provider_descriptor* desc;
  void* provider_data;
  // The declare calls to the indexer belong in here. The indexer is not a parameter, so the
  // provider has to keep the pointer it was given at create.
  bool (*init)(const preset_discovery_provider* p);
  void (*destroy)(const preset_discovery_provider* p);
  // The result says only whether reading worked; the presets themselves arrive through the
  // receiver during the call.
  bool (*get_metadata)(const preset_discovery_provider* p, std::uint32_t location_kind,
                       const char* location, const preset_discovery_metadata_receiver* receiver);
  const void* (*get_extension)(const preset_discovery_provider* p, const char* extension_id);
};

// The host's side, handed to the provider it creates.
struct preset_discovery_indexer {
  version clap_version;
  const char* name;
  const char* vendor;
  const char* url;
  const char* version_text;  // "version"
  // Comes after the strings, unlike host_data, which directly follows the version in host; the two
  // structs cannot share a layout.
  void* indexer_data;
  bool (*declare_filetype)(const preset_discovery_indexer* i,
                           const preset_discovery_filetype* filetype);
  bool (*declare_location)(const preset_discovery_indexer* i,
                           const preset_discovery_location* location);
  bool (*declare_soundpack)(const preset_discovery_indexer* i,
                            const preset_discovery_soundpack* soundpack);
  const void* (*get_extension)(const preset_discovery_indexer* i, const char* extension_id);
};

// The host walks the indices below count, takes provider_id from a descriptor and passes it to
// create. The new provider must leave the indexer alone until its init is called.
struct preset_discovery_factory {
  std::uint32_t (*count)(const preset_discovery_factory* f);
  const preset_discovery_provider_descriptor* (*get_descriptor)(const preset_discovery_factory* f,
                                                                std::uint32_t index);
  const preset_discovery_provider* (*create)(const preset_discovery_factory* f,
                                             const preset_discovery_indexer* indexer,
                                             const char* provider_id);
};

// The plug-in's half: kind, location and load_key are the values discovery reported, so both sides
// must read them alike.
struct plugin_preset_load {
  bool (*from_location)(const plugin* p, std::uint32_t location_kind, const char* location,
                        const char* load_key);
};

// The host's half, called by the plug-in to report how a load ended, with the same location and
// key so that the host can tell which preset is meant.
struct host_preset_load {
  void (*on_error)(const host* h, std::uint32_t location_kind, const char* location,
                   const char* load_key, std::int32_t os_error, const char* msg);
  void (*loaded)(const host* h, std::uint32_t location_kind, const char* location,
                 const char* load_key);
};

// Sizes catch a member added or dropped, offsets one that has moved. The receiver, for example, is
// eleven pointers of 8 bytes, 88 in all, with begin_preset third at 16.
static_assert(sizeof(universal_plugin_id) == 16);
static_assert(sizeof(preset_discovery_metadata_receiver) == 88);
static_assert(offsetof(preset_discovery_metadata_receiver, begin_preset) == 16);
static_assert(offsetof(preset_discovery_metadata_receiver, set_description) == 56);
static_assert(offsetof(preset_discovery_metadata_receiver, add_extra_info) == 80);
static_assert(sizeof(preset_discovery_filetype) == 24);
static_assert(sizeof(preset_discovery_location) == 32);
static_assert(offsetof(preset_discovery_location, name) == 8);
static_assert(offsetof(preset_discovery_location, kind) == 16);
static_assert(offsetof(preset_discovery_location, location) == 24);
static_assert(sizeof(preset_discovery_soundpack) == 64);
static_assert(offsetof(preset_discovery_soundpack, release_timestamp) == 56);
static_assert(sizeof(preset_discovery_provider_descriptor) == 40);
static_assert(offsetof(preset_discovery_provider_descriptor, provider_id) == 16);
static_assert(sizeof(preset_discovery_provider) == 48);
static_assert(offsetof(preset_discovery_provider, get_metadata) == 32);
static_assert(sizeof(preset_discovery_indexer) == 88);
// The 12-byte version is padded to 16 and four string pointers add 32, giving 48.
static_assert(offsetof(preset_discovery_indexer, indexer_data) == 48);
static_assert(offsetof(preset_discovery_indexer, declare_location) == 64);
static_assert(sizeof(preset_discovery_factory) == 24);
static_assert(sizeof(plugin_preset_load) == 8);
static_assert(sizeof(host_preset_load) == 16);

}  // namespace clap
