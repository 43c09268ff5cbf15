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
// One channel of the recursion. Each candidate is the formula with its own k. Computing both
// and selecting with a mask keeps the comparison off the loop-carried chain (multiply, add,
// select) and leaves nothing for the branch predictor to miss; compilers turn a plain ternary
// here into a branch, hence the explicit mask where SSE2 is available.
#ifdef ORTEL_SMOOTHER_AVX2
// The same recursion with a one-instruction select (SSE4.1 blend, VEX-encoded): one cycle less
// on the loop-carried chain, same bits.
__attribute__((target("avx2"))) void smooth_channel_avx2(const double* __restrict input,
                                                         double* __restrict output, int64_t size,
                                                         double attack, double release) {
  const __m128d a = _mm_set_sd(attack);
  const __m128d a_rest = _mm_set_sd(1 - attack);
  const __m128d r = _mm_set_sd(release);
  const __m128d r_rest = _mm_set_sd(1 - release);
  __m128d previous = _mm_load_sd(output - 1);
#pragma GCC unroll 2
  for (int64_t j = 0; j < size; ++j) {
    const __m128d x = _mm_load_sd(input + j);
    const __m128d attacked = _mm_add_sd(_mm_mul_sd(a_rest, x), _mm_mul_sd(a, previous));
    const __m128d released = _mm_add_sd(_mm_mul_sd(r_rest, x), _mm_mul_sd(r, previous));
    previous = _mm_blendv_pd(attacked, released, _mm_cmplt_sd(x, previous));
    _mm_store_sd(output + j, previous);
  }
}

// Decided when the library is loaded, so that no block ever waits on a first-use guard.
const bool processor_has_avx2 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();
#endif

void smooth_channel(const double* __restrict input, double* __restrict output, int64_t size,
                    double attack, double release) {
  const double attack_rest = 1 - attack;
  const double release_rest = 1 - release;
#ifdef ORTEL_SMOOTHER_SIMD
  const __m128d a = _mm_set_sd(attack);
  const __m128d a_rest = _mm_set_sd(attack_rest);
  const __m128d r = _mm_set_sd(release);
  const __m128d r_rest = _mm_set_sd(release_rest);
  __m128d previous = _mm_load_sd(output - 1);
#pragma GCC unroll 2
  for (int64_t j = 0; j < size; ++j) {
    const __m128d x = _mm_load_sd(input + j);
    const __m128d attacked = _mm_add_sd(_mm_mul_sd(a_rest, x), _mm_mul_sd(a, previous));
    const __m128d released = _mm_add_sd(_mm_mul_sd(r_rest, x), _mm_mul_sd(r, previous));
    const __m128d falling = _mm_cmplt_sd(x, previous);  // false when either is NaN
    previous = _mm_or_pd(_mm_and_pd(falling, released), _mm_andnot_pd(falling, attacked));
    _mm_store_sd(output + j, previous);
  }
#else
  double previous = output[-1];
  for (int64_t j = 0; j < size; ++j) {
    const double x = input[j];
    const double attacked = attack_rest * x + attack * previous;
    const double released = release_rest * x + release * previous;
    previous = previous > x ? released : attacked;
    output[j] = previous;
  }
#endif
}
}  // namespace

void AttackReleaseFilter::process_impl(int64_t size) {
  if (size <= 0) {
    return;
  }
  for (int32_t c = 0; c < output_port_count; ++c) {
#ifdef ORTEL_SMOOTHER_AVX2
    if (processor_has_avx2) {
      smooth_channel_avx2(input_arrays[static_cast<std::size_t>(c)],
                          output_arrays[static_cast<std::size_t>(c)], size, attack_factor,
                          release_factor);
      continue;
    }
#endif
    smooth_channel(input_arrays[static_cast<std::size_t>(c)],
                   output_arrays[static_cast<std::size_t>(c)], size, attack_factor, release_factor);
  }
}
}  // namespace Ortel
