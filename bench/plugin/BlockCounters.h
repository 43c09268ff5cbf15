#pragma once

#include <benchmark/benchmark.h>

// Time per stereo frame, and how many times faster than real time the block path runs.
inline void SetBlockCounters(benchmark::State& state, int framesPerIteration, double sampleRate) {
  const double frames = static_cast<double>(state.iterations()) * framesPerIteration;
  state.counters["time_per_frame"] =
      benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);  // seconds per frame
  state.counters["realtime_factor"] = benchmark::Counter(frames / sampleRate, benchmark::Counter::kIsRate);
}
