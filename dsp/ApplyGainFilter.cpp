/*
 * Scales signals by time-varying gains: process_if_needed pulls the sources and readies the
 * arrays, then process_impl runs multiply once per channel.
 */
#include "dsp/ApplyGainFilter.h"

#include "dsp/TargetClones.h"

#include <cstddef>

namespace Ortel {
namespace {
// The output must not overlap either input: __restrict lets the compiler load several samples
// before storing any.
ORTEL_TARGET_CLONES
void multiply(const double* __restrict gain, const double* __restrict signal,
              double* __restrict output, int64_t size) {
  for (int64_t j = 0; j < size; ++j) {
    output[j] = gain[j] * signal[j];
  }
}
}  // namespace

ApplyGainFilter::ApplyGainFilter(int32_t nb_channels)
    : TypedBaseFilter<double>(2 * nb_channels, nb_channels) {
  // Keeps one past sample per output, although the product itself never reads it.
  output_history = 1;
}

ApplyGainFilter::~ApplyGainFilter() = default;

void ApplyGainFilter::process_impl(int64_t size) {
  for (int32_t c = 0; c < output_port_count; ++c) {
    // With two channels, c = 1 reads ports 2 and 3 and writes port 1.
    const double* __restrict gain = input_arrays[2 * static_cast<std::size_t>(c)];
    const double* __restrict signal = input_arrays[2 * static_cast<std::size_t>(c) + 1];
    double* __restrict output = output_arrays[static_cast<std::size_t>(c)];
    multiply(gain, signal, output, size);
  }
}
}  // namespace Ortel
