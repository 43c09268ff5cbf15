#pragma once

#include "dsp/TypedBaseFilter.h"

#include <cstdint>

namespace Ortel {
// Per channel c, multiplies the gain on input 2c by the signal on input 2c+1 into output c.
class ApplyGainFilter : public TypedBaseFilter<double> {
public:
  explicit ApplyGainFilter(int32_t nb_channels);
  ~ApplyGainFilter() override;

protected:
  void process_impl(int64_t size) override;
};
}  // namespace Ortel
