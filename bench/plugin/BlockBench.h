#pragma once

// What the block-path benchmarks share: the host block they send and the counters they report.

#include <benchmark/benchmark.h>

#include "framework/IPlugAdapterCore.h"

// A stereo 32-bit host block over the given channels, carrying one parameter change.
inline HostBlock StereoBlock32(int numSamples, const float* const* in, float* const* out,
                               const ParamChange* change) {
  HostBlock block;
  block.numSamples = numSamples;
  block.numInputs = 2;
  block.in32 = in;
  block.numOutputs = 2;
  block.out32 = out;
  block.changes = change;
  block.numChanges = 1;
  return block;
}

// Time per stereo frame, and how many times faster than real time the block path runs.
inline void SetBlockCounters(benchmark::State& state, int framesPerIteration, double sampleRate) {
  const double frames = static_cast<double>(state.iterations()) * framesPerIteration;
  state.counters["time_per_frame"] = benchmark::Counter(
      frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);  // seconds per frame
  state.counters["realtime_factor"] =
      benchmark::Counter(frames / sampleRate, benchmark::Counter::kIsRate);
}
