#include "dsp/AttackReleaseFilter.h"

#include <cstddef>
#include <stdexcept>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define ORTEL_SMOOTHER_SIMD 1
#endif
#if defined(__x86_64__) && defined(__GNUC__) && defined(__ELF__) && !defined(ORTEL_NO_TARGET_CLONES)
#include <immintrin.h>
#define ORTEL_SMOOTHER_AVX2 1
#endif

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
// changes. Compilers turn a plain ternary here into a branch, hence the explicit mask.
#ifdef ORTEL_SMOOTHER_AVX2
// A one-instruction select (SSE4.1 blend, VEX-encoded): one cycle less on the chain.
__attribute__((target("avx2"))) int64_t smooth_masked_avx2(const double* __restrict input,
                                                           double* __restrict output, int64_t size,
                                                           double attack, double release) {
  const __m128d a = _mm_set_sd(attack);
  const __m128d a_rest = _mm_set_sd(1 - attack);
  const __m128d r = _mm_set_sd(release);
  const __m128d r_rest = _mm_set_sd(1 - release);
  __m128d previous = _mm_load_sd(output - 1);
  int64_t changes = 0;
  int was_falling = 0;
#pragma GCC unroll 2
  for (int64_t j = 0; j < size; ++j) {
    const __m128d x = _mm_load_sd(input + j);
    const __m128d attacked = _mm_add_sd(_mm_mul_sd(a_rest, x), _mm_mul_sd(a, previous));
    const __m128d released = _mm_add_sd(_mm_mul_sd(r_rest, x), _mm_mul_sd(r, previous));
    const __m128d falling = _mm_cmplt_sd(x, previous);  // false when either is NaN
    const int is_falling = _mm_movemask_pd(falling) & 1;
    changes += is_falling ^ was_falling;
    was_falling = is_falling;
    previous = _mm_blendv_pd(attacked, released, falling);
    _mm_store_sd(output + j, previous);
  }
  return changes;
}

// Decided when the library is loaded, so that no block ever waits on a first-use guard.
const bool processor_has_avx2 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();
#endif

int64_t smooth_masked(const double* __restrict input, double* __restrict output, int64_t size,
                      double attack, double release) {
#ifdef ORTEL_SMOOTHER_AVX2
  if (processor_has_avx2) {
    return smooth_masked_avx2(input, output, size, attack, release);
  }
#endif
#ifdef ORTEL_SMOOTHER_SIMD
  const __m128d a = _mm_set_sd(attack);
  const __m128d a_rest = _mm_set_sd(1 - attack);
  const __m128d r = _mm_set_sd(release);
  const __m128d r_rest = _mm_set_sd(1 - release);
  __m128d previous = _mm_load_sd(output - 1);
  int64_t changes = 0;
  int was_falling = 0;
#pragma GCC unroll 2
  for (int64_t j = 0; j < size; ++j) {
    const __m128d x = _mm_load_sd(input + j);
    const __m128d attacked = _mm_add_sd(_mm_mul_sd(a_rest, x), _mm_mul_sd(a, previous));
    const __m128d released = _mm_add_sd(_mm_mul_sd(r_rest, x), _mm_mul_sd(r, previous));
    const __m128d falling = _mm_cmplt_sd(x, previous);  // false when either is NaN
    const int is_falling = _mm_movemask_pd(falling) & 1;
    changes += is_falling ^ was_falling;
    was_falling = is_falling;
    previous = _mm_or_pd(_mm_and_pd(falling, released), _mm_andnot_pd(falling, attacked));
    _mm_store_sd(output + j, previous);
  }
  return changes;
#else
  const double attack_rest = 1 - attack;
  const double release_rest = 1 - release;
  double previous = output[-1];
  int64_t changes = 0;
  bool was_falling = false;
  for (int64_t j = 0; j < size; ++j) {
    const double x = input[j];
    const bool falling = x < previous;
    changes += falling != was_falling;
    was_falling = falling;
    previous =
        falling ? release_rest * x + release * previous : attack_rest * x + attack * previous;
    output[j] = previous;
  }
  return changes;
#endif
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
