#include "dsp/AttackReleaseFilter.h"

#include <cstddef>
#include <stdexcept>

namespace Ortel
{
  AttackReleaseFilter::AttackReleaseFilter(int32_t nb_channels)
    : TypedBaseFilter<double>(nb_channels, nb_channels)
  {
    output_history = 1;
  }

  AttackReleaseFilter::~AttackReleaseFilter() = default;

  // Both setters are written so that NaN is refused too: it would stick in the recursion.
  void AttackReleaseFilter::set_attack_factor(double attack_factor)
  {
    if(!(attack_factor >= 0))
    {
      throw std::out_of_range("Attack factor must be positive value");
    }
    this->attack_factor = attack_factor;
  }

  void AttackReleaseFilter::set_release_factor(double release_factor)
  {
    if(!(release_factor >= 0))
    {
      throw std::out_of_range("Release factor must be positive value");
    }
    this->release_factor = release_factor;
  }

  void AttackReleaseFilter::process_impl(int64_t size)
  {
    if(size <= 0)
    {
      return;
    }
    const double attack = attack_factor;
    const double release = release_factor;
    const double attack_rest = 1 - attack;
    const double release_rest = 1 - release;
    for(int32_t c = 0; c < output_port_count; ++c)
    {
      const double* __restrict input = input_arrays[static_cast<std::size_t>(c)];
      double* __restrict output = output_arrays[static_cast<std::size_t>(c)];
      double previous = output[-1];
      for(int64_t j = 0; j < size; ++j)
      {
        const double x = input[j];
        // Each candidate is the formula with its own k; computing both and selecting keeps the
        // comparison off the loop-carried chain (multiply, add, select) and leaves nothing for
        // the branch predictor to miss.
        const double attacked = attack_rest * x + attack * previous;
        const double released = release_rest * x + release * previous;
        previous = previous > x ? released : attacked;
        output[j] = previous;
      }
    }
  }
}
