#pragma once

#include "dsp/TypedBaseFilter.h"

#include <cstdint>
#include <vector>

namespace Ortel {
/// Maps a power to a linear gain through a soft-knee compression curve. The curve is
/// tabulated relative to the threshold in steps of 1/64 (entry k is the gain for a power of
/// k/64 times the threshold), so a threshold change costs nothing and only ratio and
/// softness changes rebuild the table.
class GainCompressorFilter : public TypedBaseFilter<double> {
public:
  static constexpr int64_t table_size = 131072;

  explicit GainCompressorFilter(int32_t nb_channels);
  ~GainCompressorFilter() override;

  /// Threshold as a power, > 0. Stores its reciprocal; does not rebuild the table.
  void set_threshold_factor(double threshold);
  /// Ratio >= 1; rebuilds the table.
  void set_ratio_factor(double ratio);
  /// Softness > 0 (a squared decibel value); rebuilds the table.
  void set_softness_factor(double softness);
  double get_threshold_reciprocal() const { return threshold_reciprocal; }
  double get_ratio() const { return ratio; }
  double get_softness() const { return softness; }

protected:
  void process_impl(int64_t size) override;

  double threshold_reciprocal = 1.0;
  double ratio = 1.0;
  double softness = 0.0001;
  std::vector<double> gain_table;

private:
  void recompute_gain_table();
};
}  // namespace Ortel
