/*
 * Adds two input signals sample by sample into a single output through one vectorizable loop.
 */
#include "dsp/SumFilter.h"

#include "dsp/TargetClones.h"

namespace Ortel {
namespace {
// The sum must not overlap an input; both inputs may be the same array, being only read.
ORTEL_TARGET_CLONES
void add(const double* __restrict first, const double* __restrict second, double* __restrict sum,
         int64_t size) {
  for (int64_t j = 0; j < size; ++j) {
    sum[j] = first[j] + second[j];
  }
}
}  // namespace

SumFilter::SumFilter() : TypedBaseFilter<double>(2, 1) {}

SumFilter::~SumFilter() = default;

void SumFilter::process_impl(int64_t size) {
  const double* __restrict first = input_arrays[0];
  const double* __restrict second = input_arrays[1];
  double* __restrict sum = output_arrays[0];
  add(first, second, sum, size);
}
}  // namespace Ortel
