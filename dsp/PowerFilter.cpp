#include "dsp/PowerFilter.h"

#include "dsp/TargetClones.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <stdexcept>

namespace Ortel {
PowerFilter::PowerFilter(int32_t nb_channels) : TypedBaseFilter<double>(nb_channels, nb_channels) {
  output_history = 1;
}

PowerFilter::~PowerFilter() = default;

void PowerFilter::set_memory_factor(double memory_factor) {
  // Written so that NaN is refused too: it would stick in the recursion until the next reset.
  if (!(memory_factor >= 0 && memory_factor < 1)) {
    throw std::out_of_range(
        "Memory factor must be a positive value less than 1 (so that it doesn't diverge)");
  }
  this->memory_factor = memory_factor;
}

// Computes the block again from its first non-finite output, letting every sample whose
// result is not finite repeat the previous output instead, so it never enters the recursion.
void PowerFilter::recover(const double* input, double* output, int64_t size) const {
  const double memory = memory_factor;
  const double fresh = 1 - memory;
  int64_t j = 0;
  while (std::fabs(output[j]) <= std::numeric_limits<double>::max()) {
    ++j;
  }
  double previous = output[j - 1];
  for (; j < size; ++j) {
    const double x = input[j];
    const double next = (fresh * x) * x + memory * previous;
    if (std::fabs(next) <= std::numeric_limits<double>::max()) {
      previous = next;
    }
    output[j] = previous;
  }
}

namespace {
// One channel; returns the last output.
ORTEL_TARGET_CLONES
double power_channel(const double* __restrict input, double* __restrict output, int64_t size,
                     double memory) {
  // The recursion is latency-bound: keep everything in registers, so that the loop-carried
  // chain is one multiply and one add per sample.
  const double fresh = 1 - memory;
  double previous = output[-1];
#pragma GCC unroll 2
  for (int64_t j = 0; j < size; ++j) {
    const double x = input[j];
    previous = (fresh * x) * x + memory * previous;
    output[j] = previous;
  }
  return previous;
}
}  // namespace

void PowerFilter::process_impl(int64_t size) {
  if (size <= 0) {
    return;
  }
  for (int32_t c = 0; c < output_port_count; ++c) {
    const double* input = input_arrays[static_cast<std::size_t>(c)];
    double* output = output_arrays[static_cast<std::size_t>(c)];
    const double last = power_channel(input, output, size, memory_factor);
    // Every term is >= 0, so once a NaN, an infinity or an overflowing square enters the
    // recursion every later output stays non-finite: the last one tells whether that happened.
    if (!(std::fabs(last) <= std::numeric_limits<double>::max())) {
      recover(input, output, size);
    }
  }
}
}  // namespace Ortel
