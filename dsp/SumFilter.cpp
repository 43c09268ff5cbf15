#include "dsp/SumFilter.h"

namespace Ortel {
SumFilter::SumFilter() : TypedBaseFilter<double>(2, 1) {}

SumFilter::~SumFilter() = default;

void SumFilter::process_impl(int64_t size) {
  const double* __restrict first = input_arrays[0];
  const double* __restrict second = input_arrays[1];
  double* __restrict sum = output_arrays[0];
  for (int64_t j = 0; j < size; ++j) {
    sum[j] = first[j] + second[j];
  }
}
}  // namespace Ortel
