#include "dsp/GainCompressorFilter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>

namespace Ortel {
namespace {
/// The level term 10 log10(k / 64) of every table entry. It depends on neither ratio nor
/// softness, so one copy per process serves every table; entry 0 is unused.
const std::vector<double>& level_table() {
  static const std::vector<double> levels = [] {
    std::vector<double> l(static_cast<std::size_t>(GainCurveTable::size_entries), 0.0);
    for (int64_t k = 1; k < GainCurveTable::size_entries; ++k) {
      l[static_cast<std::size_t>(k)] = 10 * std::log10(static_cast<double>(k) * 0.015625);
    }
    return l;
  }();
  return levels;
}
}  // namespace

GainCurveTable::GainCurveTable()
    // Every entry starts stale (stamp 0, generation 1): all the storage is allocated here and
    // nothing is computed until a block needs it.
    : values(static_cast<std::size_t>(size_entries), 0.0),
      stamps(static_cast<std::size_t>(size_entries), 0) {
  level_table();
}

void GainCurveTable::set_curve(double ratio, double softness) {
  this->ratio = ratio;
  this->softness = softness;
  if (++generation == 0) {
    // After 2^32 curves a stamp could match again by accident: start the stamps over.
    std::fill(stamps.begin(), stamps.end(), 0u);
    generation = 1;
  }
  next_pending = 0;
}

void GainCurveTable::fill(int64_t k) const {
  const auto i = static_cast<std::size_t>(k);
  if (k == 0) {
    values[i] = 1.0;
  } else {
    const double level = level_table()[i];
    const double knee = std::sqrt(level * level + softness);
    const double exponent = (((knee + level) / -40) * (ratio - 1)) / ratio;
    values[i] = std::pow(10.0, exponent);
  }
  stamps[i] = generation;
}

void GainCurveTable::complete_some(int64_t count) {
  const int64_t end = std::min(size_entries, next_pending + count);
  for (int64_t k = next_pending; k < end; ++k) {
    if (stamps[static_cast<std::size_t>(k)] != generation) {
      fill(k);
    }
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
  const double reciprocal = threshold_reciprocal;
  const auto entries = static_cast<double>(table_size);
  const int64_t last = table_size - 1;
  const bool whole = gain_table.complete();
  for (int32_t c = 0; c < output_port_count; ++c) {
    const double* __restrict input = input_arrays[static_cast<std::size_t>(c)];
    double* __restrict output = output_arrays[static_cast<std::size_t>(c)];
    if (whole) {
      const double* __restrict table = gain_table.data();
      for (int64_t j = 0; j < size; ++j) {
        const double v = (reciprocal * input[j]) * 64;
        // Truncation gives an index in [0, entries) exactly when -1 < v < entries; testing v
        // before converting also sends NaN and the infinities to the last entry without ever
        // converting an out-of-range value.
        const int64_t k = (v > -1 && v < entries) ? static_cast<int64_t>(v) : last;
        output[j] = table[k];
      }
    } else {
      for (int64_t j = 0; j < size; ++j) {
        const double v = (reciprocal * input[j]) * 64;
        const int64_t k = (v > -1 && v < entries) ? static_cast<int64_t>(v) : last;
        output[j] = gain_table.entry(k);
      }
    }
  }
  if (!whole && size > 0) {
    gain_table.complete_some(entries_completed_per_block);
  }
}
}  // namespace Ortel
