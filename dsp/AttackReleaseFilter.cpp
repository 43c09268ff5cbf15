#include "dsp/AttackReleaseFilter.h"

#include "dsp/TargetClones.h"

#include <cstddef>
#include <stdexcept>

namespace Ortel {
AttackReleaseFilter::AttackReleaseFilter(int32_t nb_channels)
    : TypedBaseFilter<double>(nb_channels, nb_channels) {
  output_history = 1;
}

AttackReleaseFilter::~AttackReleaseFilter() = default;

// Both setters are written so that NaN is refused too: it would stick in the recursion.
void AttackReleaseFilter::set_attack_factor(double attack_factor) {
  if (!(attack_factor >= 0)) {
    throw std::out_of_range("Attack factor must be positive value");
  }
  this->attack_factor = attack_factor;
}

void AttackReleaseFilter::set_release_factor(double release_factor) {
  if (!(release_factor >= 0)) {
    throw std::out_of_range("Release factor must be positive value");
  }
  this->release_factor = release_factor;
}

void AttackReleaseFilter::set_previous_output(double value) {
  fill_output_history(value);
}

void AttackReleaseFilter::reset_history() {
  TypedBaseFilter<double>::reset_history();
  few_direction_changes = true;
}

namespace {
// Two ways to run one channel, with the same formula and the same bits. Each counts how often
// the direction (falling: input below the previous output) changed, which picks the way for
// the next block.
//
// In runs: while the direction holds, the branch on it is predicted right and the
// loop-carried chain is one multiply and one add per sample. Gain signals change direction
// rarely, so this is the usual way. Each change is a mispredicted branch, so once there are
// more than `most_changes` it stops: the samples from `done` on are left to the masked way.
int64_t smooth_in_runs(const double* __restrict input, double* __restrict output, int64_t size,
                       double attack, double release, int64_t most_changes, int64_t& done) {
  const double attack_rest = 1 - attack;
  const double release_rest = 1 - release;
  double previous = output[-1];
  int64_t changes = 0;
  int64_t j = 0;
  while (j < size && changes <= most_changes) {
    for (; j < size && input[j] < previous; ++j) {
      previous = release_rest * input[j] + release * previous;
      output[j] = previous;
    }
    if (j == size || ++changes > most_changes) {
      break;
    }
    // Also when either is NaN.
    for (; j < size && !(input[j] < previous); ++j) {
      previous = attack_rest * input[j] + attack * previous;
      output[j] = previous;
    }
    if (j < size) {
      ++changes;
    }
  }
  done = j;
  return changes;
}

// Masked: both candidates are computed and one is selected, so the comparison stays off the
// chain (multiply, add, select) and nothing is mispredicted, however often the direction
// changes. Compilers turn a plain ternary on doubles here into a branch; on a vector (the
// sample in the first lane, zero in the second) it is a select: a blend in the AVX2 copy, one
// cycle less on the chain than the mask operations of the baseline one.
ORTEL_TARGET_CLONES
int64_t smooth_masked(const double* __restrict input, double* __restrict output, int64_t size,
                      double attack, double release) {
  using Pair = double __attribute__((vector_size(16)));
  const Pair a = {attack, 0};
  const Pair a_rest = {1 - attack, 0};
  const Pair r = {release, 0};
  const Pair r_rest = {1 - release, 0};
  Pair previous = {output[-1], 0};
  int64_t changes = 0;
  int64_t was_falling = 0;
#pragma GCC unroll 2
  for (int64_t j = 0; j < size; ++j) {
    const Pair x = {input[j], 0};
    const Pair attacked = a_rest * x + a * previous;
    const Pair released = r_rest * x + r * previous;
    const auto falling = x < previous;  // false when either is NaN
    changes += (falling[0] ^ was_falling) & 1;
    was_falling = falling[0];
    previous = falling ? released : attacked;
    output[j] = previous[0];
  }
  return changes;
}
}  // namespace

void AttackReleaseFilter::process_impl(int64_t size) {
  if (size <= 0) {
    return;
  }
  // A mispredicted branch costs about as much as the select saves on a dozen samples.
  const int64_t most_changes = size / 16;
  int64_t changes = 0;
  for (int32_t c = 0; c < output_port_count; ++c) {
    const double* input = input_arrays[static_cast<std::size_t>(c)];
    double* output = output_arrays[static_cast<std::size_t>(c)];
    int64_t done = 0;
    if (few_direction_changes) {
      changes +=
          smooth_in_runs(input, output, size, attack_factor, release_factor, most_changes, done);
    }
    if (done < size) {
      changes +=
          smooth_masked(input + done, output + done, size - done, attack_factor, release_factor);
    }
  }
  few_direction_changes = changes <= most_changes * output_port_count;
}
}  // namespace Ortel
