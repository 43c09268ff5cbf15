#include "dsp/VolumeFilter.h"

#include "dsp/TargetClones.h"

#include <cmath>
#include <cstddef>

namespace Ortel {
namespace {
ORTEL_TARGET_CLONES
void scale(const double* __restrict input, double* __restrict output, int64_t size, double factor) {
  for (int64_t j = 0; j < size; ++j) {
    output[j] = factor * input[j];
  }
}
}  // namespace

VolumeFilter::VolumeFilter(int32_t nb_channels)
    : TypedBaseFilter<double>(nb_channels, nb_channels) {}

VolumeFilter::~VolumeFilter() = default;

void VolumeFilter::set_volume(double volume) {
  this->volume = volume;
}

void VolumeFilter::set_volume_db(double gain) {
  volume = std::pow(10.0, gain / 20);
}

void VolumeFilter::process_impl(int64_t size) {
  const double factor = volume;
  for (int32_t c = 0; c < output_port_count; ++c) {
    const double* __restrict input = input_arrays[static_cast<std::size_t>(c)];
    double* __restrict output = output_arrays[static_cast<std::size_t>(c)];
    scale(input, output, size, factor);
  }
}
}  // namespace Ortel
