#pragma once

#include "dsp/TypedBaseFilter.h"

#include <cstdint>

namespace Ortel {
// Graph sink: copies each block into a caller-owned array, one input port per channel.
// Samples that would land beyond the end of the array are dropped.
class OutPointerFilter : public TypedBaseFilter<double> {
public:
  // The two dimensions are given in the array's memory order, outer first: channels then
  // samples when not interleaved, samples then channels when interleaved.
  OutPointerFilter(double* array, int32_t first_dimension, int64_t second_dimension,
                   bool interleaved);
  ~OutPointerFilter() override;

  // Points the filter at a new array and restarts writing at its first sample.
  void set_pointer(double* array, int64_t samples_per_channel);
  // The same for an array of 32-bit samples: each sample is rounded to float as it is written.
  void set_pointer(float* array, int64_t samples_per_channel);

protected:
  void process_impl(int64_t size) override;

  int64_t position = 0;
  double* array;
  float* narrow_array = nullptr;  // set instead of `array` for a 32-bit target
  int64_t samples_per_channel;
  int32_t channel_count;
  bool interleaved;
};
}  // namespace Ortel
