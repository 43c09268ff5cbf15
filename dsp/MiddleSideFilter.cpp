/*
 * Hands the block's two input and two output arrays to one loop that writes their sum and
 * difference, so samples 1.0 and 0.25 become 1.25 and 0.75.
 */
#include "dsp/MiddleSideFilter.h"

#include "dsp/TargetClones.h"

namespace Ortel {
namespace {
// Neither output may overlap an input or the other output, as __restrict promises.
ORTEL_TARGET_CLONES
void sum_and_difference(const double* __restrict left, const double* __restrict right,
                        double* __restrict middle, double* __restrict side, int64_t size) {
  for (int64_t j = 0; j < size; ++j) {
    middle[j] = left[j] + right[j];
    side[j] = left[j] - right[j];
  }
}
}  // namespace

MiddleSideFilter::MiddleSideFilter() : TypedBaseFilter<double>(2, 2) {}

MiddleSideFilter::~MiddleSideFilter() = default;

void MiddleSideFilter::process_impl(int64_t size) {
  const double* __restrict left = input_arrays[0];
  const double* __restrict right = input_arrays[1];
  double* __restrict middle = output_arrays[0];
  double* __restrict side = output_arrays[1];
  sum_and_difference(left, right, middle, side, size);
}
}  // namespace Ortel
