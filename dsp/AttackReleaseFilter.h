#pragma once

#include "dsp/TypedBaseFilter.h"

#include <cstdint>

namespace Ortel {
// Smooths a control signal per channel with y[j] = (1 - k) * x[j] + k * y[j - 1], where k is
// the release factor while the input is below the previous output and the attack factor
// otherwise (also when either is NaN). Both factors default to 1.0.
class AttackReleaseFilter : public TypedBaseFilter<double> {
public:
  explicit AttackReleaseFilter(int32_t nb_channels);
  ~AttackReleaseFilter() override;

  // >= 0; above 1 is accepted and makes the recursion unstable.
  void set_attack_factor(double attack_factor);
  // >= 0; above 1 is accepted and makes the recursion unstable.
  void set_release_factor(double release_factor);
  double get_attack_factor() const { return attack_factor; }
  double get_release_factor() const { return release_factor; }
  // The previous output every channel continues from: 0 after construction and after every
  // reset, until set. Allocates nothing once the buffers are sized (reserve_block_size).
  void set_previous_output(double value);

protected:
  void process_impl(int64_t size) override;
  void reset_history() override;

  double attack_factor = 1.0;
  double release_factor = 1.0;

private:
  // Seen in the last block: picks how the next one is computed (the results are the same).
  bool few_direction_changes = true;
};
}  // namespace Ortel
