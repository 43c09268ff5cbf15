#include "dsp/GainCompressorFilter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define ORTEL_TABLE_INDEX_SSE2 1
#endif
// The four-at-a-time lookup where the compiler can build an AVX2 function beside the baseline
// code (ELF targets: elsewhere the stack may not be aligned for spilled AVX registers).
#if defined(__x86_64__) && defined(__GNUC__) && defined(__ELF__) && !defined(ORTEL_NO_TARGET_CLONES)
#include <immintrin.h>
#define ORTEL_TABLE_LOOKUP_AVX2 1
#endif

namespace Ortel {
namespace {
constexpr int64_t entries = GainCurveTable::size_entries;
constexpr int64_t last_entry = entries - 1;
constexpr double steps = GainCurveTable::steps_per_unit;
// Half an entry below the end: the truncation of anything from here up is the last entry.
constexpr double last_entry_bound = static_cast<double>(entries) - 0.5;

// The level term 10 log10(k / steps) of every table entry. It depends on neither ratio nor
// softness, so one copy per process serves every table; entry 0 is unused.
const std::vector<double>& level_table() {
  static const std::vector<double> levels = [] {
    std::vector<double> l(static_cast<std::size_t>(entries), 0.0);
    for (int64_t k = 1; k < entries; ++k) {
      l[static_cast<std::size_t>(k)] = 10 * std::log10(static_cast<double>(k) * (1 / steps));
    }
    return l;
  }();
  return levels;
}
// The entry for a scaled power v: truncation when -1 < v < entries, the last entry otherwise
// (NaN and the infinities included).
inline int64_t table_index(double v) {
#ifdef ORTEL_TABLE_INDEX_SSE2
  // Without branches and with the same result: min sends NaN and everything from the bound up
  // to the bound, whose truncation is the last entry like that of [last, entries); the SSE2
  // truncation, defined for every input, gives a negative number for v <= -1 and for -inf.
  const double below_end = _mm_cvtsd_f64(_mm_min_sd(_mm_set_sd(v), _mm_set_sd(last_entry_bound)));
  const int64_t k = _mm_cvttsd_si64(_mm_set_sd(below_end));
  return k < 0 ? last_entry : k;
#else
  // Testing v before converting never converts an out-of-range value.
  return (v > -1 && v < static_cast<double>(entries)) ? static_cast<int64_t>(v) : last_entry;
#endif
}
void lookup_scalar(const double* __restrict input, double* __restrict output, int64_t size,
                   double reciprocal, const double* __restrict table) {
#pragma GCC unroll 2
  for (int64_t j = 0; j < size; ++j) {
    output[j] = table[table_index((reciprocal * input[j]) * steps)];
  }
}

#ifdef ORTEL_TABLE_LOOKUP_AVX2
// Four lookups at a time with the same indices: min as above, then max(-2) keeps every value
// within reach of the 32-bit truncation (all table indices fit), which still gives a negative
// number exactly where the scalar one does; negatives, read as unsigned numbers, are above
// every index, so an unsigned min makes them the last entry. The four loads are plain ones:
// extracting the indices beats the gather instruction on the processors measured (AMD Zen,
// where a gather is microcoded).
__attribute__((target("avx2"))) void lookup_avx2(const double* __restrict input,
                                                 double* __restrict output, int64_t size,
                                                 double reciprocal,
                                                 const double* __restrict table) {
  const __m256d scale = _mm256_set1_pd(reciprocal);
  const __m256d step_count = _mm256_set1_pd(steps);
  const __m256d high = _mm256_set1_pd(last_entry_bound);
  const __m256d low = _mm256_set1_pd(-2);
  const __m128i last = _mm_set1_epi32(static_cast<int>(last_entry));
  int64_t j = 0;
  for (; j + 4 <= size; j += 4) {
    const __m256d v = _mm256_mul_pd(_mm256_mul_pd(scale, _mm256_loadu_pd(input + j)), step_count);
    const __m256d bounded = _mm256_max_pd(_mm256_min_pd(v, high), low);
    const __m128i k = _mm256_cvttpd_epi32(bounded);
    const __m128i index = _mm_min_epu32(k, last);
    const auto low_pair = static_cast<uint64_t>(_mm_cvtsi128_si64(index));
    const auto high_pair = static_cast<uint64_t>(_mm_extract_epi64(index, 1));
    output[j] = table[static_cast<uint32_t>(low_pair)];
    output[j + 1] = table[low_pair >> 32];
    output[j + 2] = table[static_cast<uint32_t>(high_pair)];
    output[j + 3] = table[high_pair >> 32];
  }
  lookup_scalar(input + j, output + j, size - j, reciprocal, table);
}

// Decided when the library is loaded, so that no block ever waits on a first-use guard.
const bool processor_has_avx2 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();

bool has_avx2() {
  return processor_has_avx2;
}
#endif

void lookup_channel(const double* input, double* output, int64_t size, double reciprocal,
                    const double* table) {
#ifdef ORTEL_TABLE_LOOKUP_AVX2
  if (has_avx2()) {
    lookup_avx2(input, output, size, reciprocal, table);
    return;
  }
#endif
  lookup_scalar(input, output, size, reciprocal, table);
}
}  // namespace

GainCurveTable::GainCurveTable()
    // Every run starts stale (stamp 0, generation 1), and nothing is computed or even resident
    // until a block needs it.
    : storage(static_cast<std::size_t>(size_entries) * sizeof(double) +
              static_cast<std::size_t>(stamp_count) * sizeof(uint32_t)),
      values(static_cast<double*>(storage.get())),
      stamps(reinterpret_cast<uint32_t*>(values + size_entries)) {
  level_table();
  // One entry now, so that the first block does not also bind the math library's pow.
  entry(1);
}

void GainCurveTable::set_curve(double ratio, double softness) {
  this->ratio = ratio;
  this->softness = softness;
  if (++generation == 0) {
    // After 2^32 curves a stamp could match again by accident: start the stamps over.
    std::fill(stamps, stamps + stamp_count, 0u);
    generation = 1;
  }
  next_pending = 0;
}

void GainCurveTable::renew(int64_t run) const {
  double* first = values + run * entries_per_stamp;
  std::fill(first, first + entries_per_stamp, 0.0);
  stamps[run] = generation;
}

void GainCurveTable::fill(int64_t k) const {
  if (k == 0) {
    values[k] = 1.0;
    return;
  }
  const double level = level_table()[static_cast<std::size_t>(k)];
  const double knee = std::sqrt(level * level + softness);
  const double exponent = (((knee + level) / -40) * (ratio - 1)) / ratio;
  values[k] = std::pow(10.0, exponent);
}

void GainCurveTable::complete_some(int64_t count) {
  const int64_t end = std::min(size_entries, next_pending + count);
  for (int64_t k = next_pending; k < end; ++k) {
    entry(k);
  }
  next_pending = end;
}

GainCompressorFilter::GainCompressorFilter(int32_t nb_channels)
    : TypedBaseFilter<double>(nb_channels, nb_channels) {}

GainCompressorFilter::~GainCompressorFilter() = default;

// The setters are written so that NaN is refused too: it would poison the whole table or,
// for the threshold, select the last entry for every input.
void GainCompressorFilter::set_threshold_factor(double threshold) {
  if (!(threshold > 0)) {
    throw std::out_of_range("Threshold factor must be strictly positive value");
  }
  threshold_reciprocal = 1 / threshold;
}

void GainCompressorFilter::set_ratio_factor(double ratio) {
  if (!(ratio >= 1)) {
    throw std::out_of_range("Ratio factor must be higher than or equal to 1");
  }
  // The same value gives the same curve: the entries already computed stay valid.
  if (ratio == this->ratio) {
    return;
  }
  this->ratio = ratio;
  gain_table.set_curve(ratio, softness);
}

void GainCompressorFilter::set_softness_factor(double softness) {
  if (!(softness > 0)) {
    throw std::out_of_range("Softness factor must be strictly positive value");
  }
  if (softness == this->softness) {
    return;
  }
  this->softness = softness;
  gain_table.set_curve(ratio, softness);
}

void GainCompressorFilter::process_impl(int64_t size) {
  // A table holds the curve its filter's ratio and softness give.
  GainCurveTable& table =
      table_source != nullptr && table_source->ratio == ratio && table_source->softness == softness
          ? table_source->gain_table
          : gain_table;
  if (!table.complete()) [[unlikely]] {
    process_filling(table, size);
    return;
  }
  const double reciprocal = threshold_reciprocal;
  const double* gains = table.data();
  const double* const* inputs = input_arrays.data();
  double* const* outputs = output_arrays.data();
  for (int32_t c = 0; c < output_port_count; ++c) {
    lookup_channel(inputs[c], outputs[c], size, reciprocal, gains);
  }
}

void GainCompressorFilter::process_filling(GainCurveTable& table, int64_t size) {
  const double reciprocal = threshold_reciprocal;
  for (int32_t c = 0; c < output_port_count; ++c) {
    const double* __restrict input = input_arrays[static_cast<std::size_t>(c)];
    double* __restrict output = output_arrays[static_cast<std::size_t>(c)];
    for (int64_t j = 0; j < size; ++j) {
      output[j] = table.entry(table_index((reciprocal * input[j]) * steps));
    }
  }
  if (size > 0) {
    table.complete_some(std::max(entries_completed_per_block, size / 4));
  }
}
}  // namespace Ortel
