#include "dsp/GainCompressorFilter.h"

#include <cmath>
#include <cstddef>
#include <stdexcept>

namespace Ortel {
namespace {
/// The level term 10 log10(k / 64) of every table entry. It depends on neither ratio nor
/// softness, so one copy per process serves every rebuild of every filter; entry 0 is unused.
const std::vector<double>& level_table() {
  static const std::vector<double> levels = [] {
    std::vector<double> l(static_cast<std::size_t>(GainCompressorFilter::table_size), 0.0);
    for (int64_t k = 1; k < GainCompressorFilter::table_size; ++k) {
      l[static_cast<std::size_t>(k)] = 10 * std::log10(static_cast<double>(k) * 0.015625);
    }
    return l;
  }();
  return levels;
}
}  // namespace

GainCompressorFilter::GainCompressorFilter(int32_t nb_channels)
    : TypedBaseFilter<double>(nb_channels, nb_channels) {
  // All the storage the table ever needs: rebuilding it later never allocates.
  gain_table.reserve(static_cast<std::size_t>(table_size));
  recompute_gain_table();
}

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
  // The same value gives the same table: skip the rebuild, which a state or preset restore
  // would otherwise pay for every channel on whichever thread delivers it.
  if (ratio == this->ratio) {
    return;
  }
  this->ratio = ratio;
  recompute_gain_table();
}

void GainCompressorFilter::set_softness_factor(double softness) {
  if (!(softness > 0)) {
    throw std::out_of_range("Softness factor must be strictly positive value");
  }
  if (softness == this->softness) {
    return;
  }
  this->softness = softness;
  recompute_gain_table();
}

void GainCompressorFilter::recompute_gain_table() {
  const double r = ratio;
  const double s = softness;
  const double* levels = level_table().data();
  gain_table.clear();
  gain_table.push_back(1.0);
  for (int64_t k = 1; k < table_size; ++k) {
    const double level = levels[k];
    const double knee = std::sqrt(level * level + s);
    const double exponent = (((knee + level) / -40) * (r - 1)) / r;
    gain_table.push_back(std::pow(10.0, exponent));
  }
}

void GainCompressorFilter::process_impl(int64_t size) {
  const double reciprocal = threshold_reciprocal;
  const double* __restrict table = gain_table.data();
  const auto entries = static_cast<double>(gain_table.size());
  const auto last = static_cast<int64_t>(gain_table.size()) - 1;
  for (int32_t c = 0; c < output_port_count; ++c) {
    const double* __restrict input = input_arrays[static_cast<std::size_t>(c)];
    double* __restrict output = output_arrays[static_cast<std::size_t>(c)];
    for (int64_t j = 0; j < size; ++j) {
      const double v = (reciprocal * input[j]) * 64;
      // Truncation gives an index in [0, entries) exactly when -1 < v < entries; testing v
      // before converting also sends NaN and the infinities to the last entry without ever
      // converting an out-of-range value.
      const int64_t k = (v > -1 && v < entries) ? static_cast<int64_t>(v) : last;
      output[j] = table[k];
    }
  }
}
}  // namespace Ortel
