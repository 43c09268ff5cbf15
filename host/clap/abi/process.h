// Our own declarations of the CLAP binary interface: one processing call's audio and events.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/clap/abi/events.h"

namespace clap {

struct event_transport;  // not read: the plug-in follows no tempo or position

struct audio_buffer {
  float** data32;  // one of the two is set, as the port's sample size
  double** data64;
  std::uint32_t channel_count;
  std::uint32_t latency;
  std::uint64_t constant_mask;
};

struct process {
  std::int64_t steady_time;
  std::uint32_t frames_count;
  const event_transport* transport;
  const audio_buffer* audio_inputs;
  audio_buffer* audio_outputs;
  std::uint32_t audio_inputs_count;
  std::uint32_t audio_outputs_count;
  const input_events* in_events;
  const output_events* out_events;
};

static_assert(sizeof(audio_buffer) == 32);
static_assert(offsetof(audio_buffer, channel_count) == 16);
static_assert(offsetof(audio_buffer, constant_mask) == 24);
static_assert(sizeof(process) == 64);
static_assert(offsetof(process, frames_count) == 8);
static_assert(offsetof(process, transport) == 16);
static_assert(offsetof(process, audio_inputs) == 24);
static_assert(offsetof(process, audio_outputs) == 32);
static_assert(offsetof(process, audio_inputs_count) == 40);
static_assert(offsetof(process, audio_outputs_count) == 44);
static_assert(offsetof(process, in_events) == 48);
static_assert(offsetof(process, out_events) == 56);

}  // namespace clap
