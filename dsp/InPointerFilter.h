#pragma once

#include "dsp/TypedBaseFilter.h"

#include <cstdint>

namespace Ortel {
// Graph source: copies each block out of a caller-owned array, one output port per channel.
// Samples beyond the end of the array come out as 0.0. A block that lies wholly inside a
// channel-major array is read in place: the array must stay unchanged until the graph has
// computed the block (a sink writing over it is fine once every consumer of the block ran).
class InPointerFilter : public TypedBaseFilter<double> {
public:
  // The two dimensions are given in the array's memory order, outer first: channels then
  // samples when not interleaved, samples then channels when interleaved.
  InPointerFilter(const double* array, int32_t first_dimension, int64_t second_dimension,
                  bool interleaved);
  ~InPointerFilter() override;

  // Points the filter at a new array and restarts reading at its first sample.
  void set_pointer(const double* array, int64_t samples_per_channel);

protected:
  void process_impl(int64_t size) override;
  // The blocks that are not read in place, kept out of the usual path so it saves no registers.
  [[gnu::noinline]] void copy_block(int64_t size, int64_t available);

  int64_t position = 0;
  const double* array;
  int64_t samples_per_channel;
  int32_t channel_count;
  bool interleaved;
};
}  // namespace Ortel
