#pragma once

#include "dsp/TypedBaseFilter.h"

namespace Ortel {
// Left/right (inputs 0, 1) to middle = L + R and side = L - R (outputs 0, 1). Fed with
// middle and side it gives back left and right, doubled: there is no factor of one half.
class MiddleSideFilter : public TypedBaseFilter<double> {
public:
  MiddleSideFilter();
  ~MiddleSideFilter() override;

protected:
  void process_impl(int64_t size) override;
};
}  // namespace Ortel
