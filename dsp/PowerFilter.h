#pragma once

#include "dsp/TypedBaseFilter.h"

#include <cstdint>

namespace Ortel {
// Smoothed power per channel: y[j] = ((1 - m) * x[j]) * x[j] + m * y[j - 1], with memory
// factor m (0 by default, which gives the plain square). The previous output is carried
// across blocks through an output history of one sample. A sample whose result is not finite
// (NaN or infinite input, or a square that overflows) repeats the previous output instead,
// so one bad sample cannot stick in the recursion.
class PowerFilter : public TypedBaseFilter<double> {
public:
  explicit PowerFilter(int32_t nb_channels);
  ~PowerFilter() override;

  // 0 <= memory < 1.
  void set_memory_factor(double memory_factor);
  double get_memory_factor() const { return memory_factor; }

protected:
  void process_impl(int64_t size) override;

private:
  void recover(const double* input, double* output, int64_t size) const;

protected:
  double memory_factor = 0.0;
};
}  // namespace Ortel
