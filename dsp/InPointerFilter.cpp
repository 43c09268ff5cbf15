#include "dsp/InPointerFilter.h"

#include <algorithm>
#include <cstddef>

namespace Ortel {
namespace {
int32_t channels_of(int32_t first_dimension, int64_t second_dimension, bool interleaved) {
  return interleaved ? static_cast<int32_t>(second_dimension) : first_dimension;
}
}  // namespace

InPointerFilter::InPointerFilter(const double* array, int32_t first_dimension,
                                 int64_t second_dimension, bool interleaved)
    : TypedBaseFilter<double>(0, channels_of(first_dimension, second_dimension, interleaved)),
      array(array),
      samples_per_channel(interleaved ? first_dimension : second_dimension),
      channel_count(channels_of(first_dimension, second_dimension, interleaved)),
      interleaved(interleaved) {}

InPointerFilter::~InPointerFilter() = default;

void InPointerFilter::set_pointer(const double* array, int64_t samples_per_channel) {
  this->array = array;
  this->samples_per_channel = samples_per_channel;
  position = 0;
}

void InPointerFilter::process_impl(int64_t size) {
  // Outside the contract (size >= 0); ignoring it keeps `position` from moving backwards,
  // which would make later blocks read before the start of the array.
  if (size <= 0) {
    return;
  }
  // Samples of the block that still lie inside the array; the rest is silence.
  const int64_t available = std::clamp<int64_t>(samples_per_channel - position, 0, size);
  if (!interleaved && available == size && output_history == 0) {
    // The whole block lies in the caller's array in channel order: consumers read it there
    // instead of a copy. Nothing writes through these pointers.
    // Loaded once: the stores into the pointer table could otherwise alias them.
    const double* first = array + position;
    const int64_t stride = samples_per_channel;
    double** arrays = output_arrays.data();
    for (int32_t c = 0; c < channel_count; ++c) {
      arrays[c] = const_cast<double*>(first + c * stride);
    }
    position += size;
    return;
  }
  copy_block(size, available);
}

void InPointerFilter::copy_block(int64_t size, int64_t available) {
  for (int32_t c = 0; c < channel_count; ++c) {
    // The owned buffer, which an earlier block may have swapped for the caller's array.
    double* output = output_storage[static_cast<std::size_t>(c)].get() + output_history;
    output_arrays[static_cast<std::size_t>(c)] = output;
    if (available == 0) {
      // Nothing of the array is read, not even an address formed: it may be null.
    } else if (!interleaved) {
      const double* input = array + c * samples_per_channel + position;
      std::copy(input, input + available, output);
    } else {
      const double* input = array + position * channel_count + c;
      for (int64_t i = 0; i < available; ++i) {
        output[i] = input[i * channel_count];
      }
    }
    std::fill(output + available, output + size, 0.0);
  }
  position += size;
}
}  // namespace Ortel
