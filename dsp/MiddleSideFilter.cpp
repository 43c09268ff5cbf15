#include "dsp/MiddleSideFilter.h"

namespace Ortel {
MiddleSideFilter::MiddleSideFilter() : TypedBaseFilter<double>(2, 2) {}

MiddleSideFilter::~MiddleSideFilter() = default;

void MiddleSideFilter::process_impl(int64_t size) {
  const double* __restrict left = input_arrays[0];
  const double* __restrict right = input_arrays[1];
  double* __restrict middle = output_arrays[0];
  double* __restrict side = output_arrays[1];
  for (int64_t j = 0; j < size; ++j) {
    middle[j] = left[j] + right[j];
    side[j] = left[j] - right[j];
  }
}
}  // namespace Ortel
