#pragma once

#include "dsp/TypedBaseFilter.h"

#include <cstdint>

namespace Ortel {
// Multiplies every channel (input c to output c) by one linear factor, 1.0 by default.
class VolumeFilter : public TypedBaseFilter<double> {
public:
  explicit VolumeFilter(int32_t nb_channels);
  ~VolumeFilter() override;

  // Any factor is accepted: 0, negative (polarity inversion) or above 1.
  void set_volume(double volume);
  // Stores 10^(gain / 20); no range check.
  void set_volume_db(double gain);
  double get_volume() const { return volume; }

protected:
  void process_impl(int64_t size) override;

  double volume = 1.0;
};
}  // namespace Ortel
