/*
 * Writes the graph's blocks one after another into an array the caller owns, as doubles or rounded
 * to float, channel by channel or interleaved. The constructor or set_pointer chooses the target,
 * and each block then lands at a running position shared by all channels.
 */
#include "dsp/OutPointerFilter.h"

#include "dsp/TargetClones.h"

#include <algorithm>
#include <cstddef>

namespace Ortel {
namespace {
ORTEL_TARGET_CLONES
void narrow(const double* __restrict input, float* __restrict output, int64_t size) {
  for (int64_t i = 0; i < size; ++i) {
    output[i] = static_cast<float>(input[i]);
  }
}

// An interleaved array of 480 by 2 has 2 channels, and so does a channel-major one of 2 by 480.
int32_t channels_of(int32_t first_dimension, int64_t second_dimension, bool interleaved) {
  return interleaved ? static_cast<int32_t>(second_dimension) : first_dimension;
}
}  // namespace

OutPointerFilter::OutPointerFilter(double* array, int32_t first_dimension, int64_t second_dimension,
                                   bool interleaved)
    : TypedBaseFilter<double>(channels_of(first_dimension, second_dimension, interleaved), 0),
      array(array),
      samples_per_channel(interleaved ? first_dimension : second_dimension),
      channel_count(channels_of(first_dimension, second_dimension, interleaved)),
      interleaved(interleaved) {}

OutPointerFilter::~OutPointerFilter() = default;

// Channel count and layout stay as constructed, so the new array must match them. Clearing the
// float pointer matters because process_impl tests it first.
void OutPointerFilter::set_pointer(double* array, int64_t samples_per_channel) {
  this->array = array;
  narrow_array = nullptr;
  this->samples_per_channel = samples_per_channel;
  position = 0;
}

void OutPointerFilter::set_pointer(float* array, int64_t samples_per_channel) {
  this->array = nullptr;
  narrow_array = array;
  this->samples_per_channel = samples_per_channel;
  position = 0;
}

void OutPointerFilter::process_impl(int64_t size) {
  // Outside the contract (size >= 0); ignoring it keeps `position` from moving backwards,
  // which would make later blocks write before the start of the array.
  if (size <= 0) {
    return;
  }
  // With 10 samples per channel and position 8, a block of 4 has room for 2; at position 12 the
  // negative remainder clamps to 0.
  const int64_t room = std::clamp<int64_t>(samples_per_channel - position, 0, size);
  if (room == 0) {
    // The array may be null or already full: no address inside it is formed.
    position += size;
    return;
  }
  for (int32_t c = 0; c < channel_count; ++c) {
    const double* input = input_arrays[static_cast<std::size_t>(c)];
    if (narrow_array != nullptr) {
      if (!interleaved) {
        narrow(input, narrow_array + c * samples_per_channel + position, room);
      } else {
        // With 2 channels at position 3, channel 1 starts at index 7 and continues at 9, 11.
        float* output = narrow_array + position * channel_count + c;
        for (int64_t i = 0; i < room; ++i) {
          output[i * channel_count] = static_cast<float>(input[i]);
        }
      }
    } else if (!interleaved) {
      std::copy(input, input + room, array + c * samples_per_channel + position);
    } else {
      double* output = array + position * channel_count + c;
      for (int64_t i = 0; i < room; ++i) {
        output[i * channel_count] = input[i];
      }
    }
  }
  // Advances by the full block, even past the end, so later blocks find no room.
  position += size;
}
}  // namespace Ortel
