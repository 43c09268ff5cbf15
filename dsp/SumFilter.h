#pragma once

#include "dsp/TypedBaseFilter.h"

namespace Ortel {
// Adds its two inputs into its one output.
class SumFilter : public TypedBaseFilter<double> {
public:
  SumFilter();
  ~SumFilter() override;

protected:
  void process_impl(int64_t size) override;
};
}  // namespace Ortel
