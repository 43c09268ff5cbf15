// Our own declarations of the CLAP binary interface: the extensions this plug-in offers (audio
// ports, parameters, state, latency, tail, editor, and the editor's descriptor and timer
// callbacks) and the host's halves of those it asks for, with the host's log and thread check. Each
// extension is named by one string, the same for the plug-in's half and the host's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/clap/abi/events.h"
#include "host/clap/abi/plugin.h"

namespace clap {

// ---- audio ports
inline constexpr char kExtAudioPorts[] = "clap.audio-ports";
inline constexpr char kPortStereo[] = "stereo";

inline constexpr std::uint32_t kAudioPortIsMain = 1u << 0;
inline constexpr std::uint32_t kAudioPortSupports64Bits = 1u << 1;
inline constexpr std::uint32_t kAudioPortPrefers64Bits = 1u << 2;
inline constexpr std::uint32_t kAudioPortRequiresCommonSampleSize = 1u << 3;

struct audio_port_info {
  id port_id;  // "id" in the published text
  char name[kNameSize];
  std::uint32_t flags;
  std::uint32_t channel_count;
  const char* port_type;
  id in_place_pair;
};

struct plugin_audio_ports {
  std::uint32_t (*count)(const plugin* p, bool is_input);
  bool (*get)(const plugin* p, std::uint32_t index, bool is_input, audio_port_info* info);
};

// ---- parameters
inline constexpr char kExtParams[] = "clap.params";

inline constexpr std::uint32_t kParamIsStepped = 1u << 0;
inline constexpr std::uint32_t kParamIsPeriodic = 1u << 1;
inline constexpr std::uint32_t kParamIsHidden = 1u << 2;
inline constexpr std::uint32_t kParamIsReadonly = 1u << 3;
inline constexpr std::uint32_t kParamIsBypass = 1u << 4;
inline constexpr std::uint32_t kParamIsAutomatable = 1u << 5;
inline constexpr std::uint32_t kParamIsModulatable = 1u << 10;
inline constexpr std::uint32_t kParamRequiresProcess = 1u << 15;
inline constexpr std::uint32_t kParamIsEnum = 1u << 16;

struct param_info {
  id param_id;  // "id"
  std::uint32_t flags;
  void* cookie;
  char name[kNameSize];
  char module[kPathSize];
  double min_value;  // plain values
  double max_value;
  double default_value;
};

struct plugin_params {
  std::uint32_t (*count)(const plugin* p);
  bool (*get_info)(const plugin* p, std::uint32_t param_index, param_info* info);
  bool (*get_value)(const plugin* p, id param_id, double* out_value);
  bool (*value_to_text)(const plugin* p, id param_id, double value, char* out_buffer,
                        std::uint32_t out_buffer_capacity);
  bool (*text_to_value)(const plugin* p, id param_id, const char* param_value_text,
                        double* out_value);
  void (*flush)(const plugin* p, const input_events* in, const output_events* out);
};

inline constexpr std::uint32_t kParamRescanValues = 1u << 0;
inline constexpr std::uint32_t kParamRescanText = 1u << 1;
inline constexpr std::uint32_t kParamRescanInfo = 1u << 2;
inline constexpr std::uint32_t kParamRescanAll = 1u << 3;

struct host_params {
  void (*rescan)(const host* h, std::uint32_t flags);
  void (*clear)(const host* h, id param_id, std::uint32_t flags);
  void (*request_flush)(const host* h);
};

// ---- state
inline constexpr char kExtState[] = "clap.state";

// read answers the bytes read, 0 at the end of the stream, -1 for an error; write the bytes
// written (possibly fewer than asked) or -1.
struct istream {
  void* ctx;
  std::int64_t (*read)(const istream* stream, void* buffer, std::uint64_t size);
};

struct ostream {
  void* ctx;
  std::int64_t (*write)(const ostream* stream, const void* buffer, std::uint64_t size);
};

struct plugin_state {
  bool (*save)(const plugin* p, const ostream* stream);
  bool (*load)(const plugin* p, const istream* stream);
};

// ---- latency and tail
inline constexpr char kExtLatency[] = "clap.latency";
inline constexpr char kExtTail[] = "clap.tail";

struct plugin_latency {
  std::uint32_t (*get)(const plugin* p);
};

struct plugin_tail {
  std::uint32_t (*get)(const plugin* p);
};

// ---- editor
inline constexpr char kExtGui[] = "clap.gui";
inline constexpr char kWindowApiWin32[] = "win32";
inline constexpr char kWindowApiCocoa[] = "cocoa";
inline constexpr char kWindowApiX11[] = "x11";
inline constexpr char kWindowApiWayland[] = "wayland";

struct window {
  const char* api;
  union {
    void* cocoa;
    unsigned long x11;  // an X window id (32 bits wide on Windows, where it is never used)
    void* win32;        // an HWND
    void* ptr;
  };
};

struct gui_resize_hints {
  bool can_resize_horizontally;
  bool can_resize_vertically;
  bool preserve_aspect_ratio;
  std::uint32_t aspect_ratio_width;
  std::uint32_t aspect_ratio_height;
};

// Sizes are physical pixels for the X11 and Win32 window kinds.
struct plugin_gui {
  bool (*is_api_supported)(const plugin* p, const char* api, bool is_floating);
  bool (*get_preferred_api)(const plugin* p, const char** api, bool* is_floating);
  bool (*create)(const plugin* p, const char* api, bool is_floating);
  void (*destroy)(const plugin* p);
  bool (*set_scale)(const plugin* p, double scale);
  bool (*get_size)(const plugin* p, std::uint32_t* width, std::uint32_t* height);
  bool (*can_resize)(const plugin* p);
  bool (*get_resize_hints)(const plugin* p, gui_resize_hints* hints);
  bool (*adjust_size)(const plugin* p, std::uint32_t* width, std::uint32_t* height);
  bool (*set_size)(const plugin* p, std::uint32_t width, std::uint32_t height);
  bool (*set_parent)(const plugin* p, const window* parent);
  bool (*set_transient)(const plugin* p, const window* parent);
  void (*suggest_title)(const plugin* p, const char* title);
  bool (*show)(const plugin* p);
  bool (*hide)(const plugin* p);
};

struct host_gui {
  void (*resize_hints_changed)(const host* h);
  bool (*request_resize)(const host* h, std::uint32_t width, std::uint32_t height);
  bool (*request_show)(const host* h);
  bool (*request_hide)(const host* h);
  void (*closed)(const host* h, bool was_destroyed);
};

// ---- the host's run loop, for an editor on Linux
inline constexpr char kExtPosixFdSupport[] = "clap.posix-fd-support";
inline constexpr char kExtTimerSupport[] = "clap.timer-support";

inline constexpr std::uint32_t kPosixFdRead = 1u << 0;
inline constexpr std::uint32_t kPosixFdWrite = 1u << 1;
inline constexpr std::uint32_t kPosixFdError = 1u << 2;

struct plugin_posix_fd_support {
  void (*on_fd)(const plugin* p, int fd, std::uint32_t flags);
};

struct host_posix_fd_support {
  bool (*register_fd)(const host* h, int fd, std::uint32_t flags);
  bool (*modify_fd)(const host* h, int fd, std::uint32_t flags);
  bool (*unregister_fd)(const host* h, int fd);
};

struct plugin_timer_support {
  void (*on_timer)(const plugin* p, id timer_id);
};

struct host_timer_support {
  bool (*register_timer)(const host* h, std::uint32_t period_ms, id* timer_id);
  bool (*unregister_timer)(const host* h, id timer_id);
};

// ---- the host's log and its thread identification, for reports of host misuse
inline constexpr char kExtLog[] = "clap.log";
inline constexpr char kExtThreadCheck[] = "clap.thread-check";

using log_severity = std::int32_t;
inline constexpr log_severity kLogHostMisbehaving = 5;

struct host_log {
  void (*log)(const host* h, log_severity severity, const char* message);
};

struct host_thread_check {
  bool (*is_main_thread)(const host* h);
  bool (*is_audio_thread)(const host* h);
};

static_assert(sizeof(audio_port_info) == 288);
static_assert(offsetof(audio_port_info, name) == 4);
static_assert(offsetof(audio_port_info, flags) == 260);
static_assert(offsetof(audio_port_info, channel_count) == 264);
static_assert(offsetof(audio_port_info, port_type) == 272);
static_assert(offsetof(audio_port_info, in_place_pair) == 280);
static_assert(sizeof(plugin_audio_ports) == 16);
static_assert(sizeof(param_info) == 1320);
static_assert(offsetof(param_info, flags) == 4);
static_assert(offsetof(param_info, cookie) == 8);
static_assert(offsetof(param_info, name) == 16);
static_assert(offsetof(param_info, module) == 272);
static_assert(offsetof(param_info, min_value) == 1296);
static_assert(offsetof(param_info, default_value) == 1312);
static_assert(sizeof(plugin_params) == 48);
static_assert(sizeof(host_params) == 24);
static_assert(sizeof(istream) == 16);
static_assert(sizeof(ostream) == 16);
static_assert(sizeof(plugin_state) == 16);
static_assert(sizeof(window) == 16);
static_assert(offsetof(window, x11) == 8);
static_assert(sizeof(gui_resize_hints) == 12);
static_assert(offsetof(gui_resize_hints, aspect_ratio_width) == 4);
static_assert(sizeof(plugin_gui) == 120);
static_assert(offsetof(plugin_gui, set_parent) == 80);
static_assert(offsetof(plugin_gui, hide) == 112);
static_assert(sizeof(host_gui) == 40);
static_assert(sizeof(host_posix_fd_support) == 24);
static_assert(sizeof(host_timer_support) == 16);
static_assert(sizeof(host_log) == 8);
static_assert(sizeof(host_thread_check) == 16);

}  // namespace clap
