#pragma once

#include "dsp/TypedBaseFilter.h"

#include <cstdint>

namespace Ortel {
// Mixes, per channel c, the processed signal (input 2c) with the unprocessed one (input 2c+1):
// output c = dry_wet * processed + (1 - dry_wet) * unprocessed.
class DryWetFilter : public TypedBaseFilter<double> {
public:
  explicit DryWetFilter(int32_t nb_channels);
  ~DryWetFilter() override;

  // Weight of the processed signal, 0 to 1 inclusive.
  void set_dry_wet(double dry_wet);
  double get_dry_wet() const { return dry_wet; }

protected:
  void process_impl(int64_t size) override;

  double dry_wet = 1.0;
};
}  // namespace Ortel
