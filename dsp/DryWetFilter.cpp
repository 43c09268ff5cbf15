/*
 * Blends two signals with weights that sum to 1: the setter stores one share, and each block
 * derives both weights from it before mixing channel by channel.
 */
#include "dsp/DryWetFilter.h"

#include "dsp/TargetClones.h"

#include <cstddef>
#include <stdexcept>

namespace Ortel {
namespace {
ORTEL_TARGET_CLONES
void mix(const double* __restrict processed, const double* __restrict unprocessed,
         double* __restrict output, int64_t size, double wet, double dry) {
  for (int64_t j = 0; j < size; ++j) {
    output[j] = wet * processed[j] + dry * unprocessed[j];
  }
}
}  // namespace

DryWetFilter::DryWetFilter(int32_t nb_channels)
    : TypedBaseFilter<double>(2 * nb_channels, nb_channels) {}

DryWetFilter::~DryWetFilter() = default;

void DryWetFilter::set_dry_wet(double dry_wet) {
  // Written so that NaN is refused too: it would turn every later output into NaN.
  if (!(dry_wet >= 0 && dry_wet <= 1)) {
    // Thrown before the assignment, so a refused value leaves the earlier weight in force.
    throw std::out_of_range("Dry/wet must be a value between 0 and 1");
  }
  this->dry_wet = dry_wet;
}

void DryWetFilter::process_impl(int64_t size) {
  const double wet = dry_wet;
  // At dry_wet 0.25, processed 0.4 and unprocessed 0.8 give 0.1 + 0.6 = 0.7.
  const double dry = 1 - dry_wet;
  for (int32_t c = 0; c < output_port_count; ++c) {
    // Both ports of a pair must be connected even when one weight is 0, as process_if_needed
    // throws on an unconnected input.
    const double* __restrict processed = input_arrays[2 * static_cast<std::size_t>(c)];
    const double* __restrict unprocessed = input_arrays[2 * static_cast<std::size_t>(c) + 1];
    double* __restrict output = output_arrays[static_cast<std::size_t>(c)];
    mix(processed, unprocessed, output, size, wet, dry);
  }
}
}  // namespace Ortel
