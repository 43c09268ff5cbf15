// Our own declarations of the CLAP binary interface: the events a block carries in and out, as
// far as this plug-in reads or writes them (parameter values and gestures).
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/clap/abi/plugin.h"

namespace clap {

inline constexpr std::uint16_t kCoreEventSpaceId = 0;

// Event types of the core space.
inline constexpr std::uint16_t kEventNoteOn = 0;
inline constexpr std::uint16_t kEventNoteOff = 1;
inline constexpr std::uint16_t kEventNoteChoke = 2;
inline constexpr std::uint16_t kEventNoteEnd = 3;
inline constexpr std::uint16_t kEventNoteExpression = 4;
inline constexpr std::uint16_t kEventParamValue = 5;
inline constexpr std::uint16_t kEventParamMod = 6;
inline constexpr std::uint16_t kEventParamGestureBegin = 7;
inline constexpr std::uint16_t kEventParamGestureEnd = 8;
inline constexpr std::uint16_t kEventTransport = 9;
inline constexpr std::uint16_t kEventMidi = 10;

// Header flags.
inline constexpr std::uint32_t kEventIsLive = 1u << 0;
inline constexpr std::uint32_t kEventDontRecord = 1u << 1;

struct event_header {
  std::uint32_t size;  // of the whole event, header included
  std::uint32_t time;  // sample offset within the block
  std::uint16_t space_id;
  std::uint16_t type;
  std::uint32_t flags;
};

struct event_param_value {
  event_header header;
  id param_id;
  void* cookie;
  std::int32_t note_id;  // -1 for a value that is not per note
  std::int16_t port_index;
  std::int16_t channel;
  std::int16_t key;
  double value;  // plain value
};

struct event_param_gesture {
  event_header header;
  id param_id;
};

struct input_events {
  void* ctx;
  std::uint32_t (*size)(const input_events* list);
  const event_header* (*get)(const input_events* list, std::uint32_t index);
};

struct output_events {
  void* ctx;
  bool (*try_push)(const output_events* list, const event_header* event);
};

static_assert(sizeof(event_header) == 16);
static_assert(offsetof(event_header, space_id) == 8);
static_assert(offsetof(event_header, type) == 10);
static_assert(offsetof(event_header, flags) == 12);
static_assert(sizeof(event_param_value) == 56);
static_assert(offsetof(event_param_value, param_id) == 16);
static_assert(offsetof(event_param_value, cookie) == 24);
static_assert(offsetof(event_param_value, note_id) == 32);
static_assert(offsetof(event_param_value, port_index) == 36);
static_assert(offsetof(event_param_value, key) == 40);
static_assert(offsetof(event_param_value, value) == 48);
static_assert(sizeof(event_param_gesture) == 20);
static_assert(sizeof(input_events) == 24);
static_assert(sizeof(output_events) == 16);

}  // namespace clap
