#pragma once

#include "dsp/TypedBaseFilter.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

namespace Ortel {
// The gain curve of a GainCompressorFilter, tabulated lazily. A ratio or softness change only
// starts a new generation (constant time); an entry is computed, with the same expression as
// a full rebuild, the first time a block looks it up, and every block also completes a small
// run of the remaining entries, so the table is whole again after a few hundred blocks and
// the lookups are plain loads from then on.
class GainCurveTable {
public:
  static constexpr int64_t size_entries = 131072;

  GainCurveTable();

  // Starts a new curve; every entry is stale until computed again.
  void set_curve(double ratio, double softness);
  // True when every entry belongs to the current curve.
  bool complete() const { return next_pending >= size_entries; }
  // Computes `count` more stale entries in index order.
  void complete_some(int64_t count);
  // Entry k of the current curve, computed now if it is stale.
  double entry(int64_t k) const {
    if (stamps[static_cast<std::size_t>(k)] != generation) {
      fill(k);
    }
    return values[static_cast<std::size_t>(k)];
  }

  std::size_t size() const { return values.size(); }
  std::size_t capacity() const { return values.capacity(); }
  // The entries as stored: only entries already computed hold the current curve.
  const double* data() const { return values.data(); }
  const uint32_t* stamp_data() const { return stamps.data(); }
  uint32_t current_generation() const { return generation; }
  double operator[](std::size_t k) const { return entry(static_cast<int64_t>(k)); }

  // Reads the entries of the current curve in order, computing stale ones on the way.
  class const_iterator {
  public:
    using iterator_category = std::input_iterator_tag;
    using value_type = double;
    using difference_type = std::ptrdiff_t;
    using pointer = const double*;
    using reference = double;

    const_iterator(const GainCurveTable* table, std::size_t k) : table(table), k(k) {}
    double operator*() const { return (*table)[k]; }
    const_iterator& operator++() {
      ++k;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++k;
      return before;
    }
    bool operator==(const const_iterator& other) const { return k == other.k; }
    bool operator!=(const const_iterator& other) const { return k != other.k; }

  private:
    const GainCurveTable* table;
    std::size_t k;
  };
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, values.size()); }

private:
  void fill(int64_t k) const;

  double ratio = 1.0;
  double softness = 0.0001;
  uint32_t generation = 1;
  int64_t next_pending = 0;  // every entry below it is current
  // Filled on demand from const lookups: a cache of a pure function of (ratio, softness, k).
  mutable std::vector<double> values;
  mutable std::vector<uint32_t> stamps;
};

// Maps a power to a linear gain through a soft-knee compression curve. The curve is
// tabulated relative to the threshold in steps of 1/64 (entry k is the gain for a power of
// k/64 times the threshold), so a threshold change costs nothing, and ratio and softness
// changes only mark the table stale: its entries are computed as blocks need them.
class GainCompressorFilter : public TypedBaseFilter<double> {
public:
  static constexpr int64_t table_size = GainCurveTable::size_entries;
  // Stale entries completed per block besides the ones the block looks up: this many, or one
  // per four samples in longer blocks, so that the table is whole again after a few seconds
  // of audio whatever the block size.
  static constexpr int64_t entries_completed_per_block = 128;

  explicit GainCompressorFilter(int32_t nb_channels);
  ~GainCompressorFilter() override;

  // Threshold as a power, > 0. Stores its reciprocal; leaves the table alone.
  void set_threshold_factor(double threshold);
  // Ratio >= 1; marks the table stale in constant time.
  void set_ratio_factor(double ratio);
  // Softness > 0 (a squared decibel value); marks the table stale in constant time.
  void set_softness_factor(double softness);
  double get_threshold_reciprocal() const { return threshold_reciprocal; }
  double get_ratio() const { return ratio; }
  double get_softness() const { return softness; }

protected:
  void process_impl(int64_t size) override;
  // The blocks that find stale entries, kept out of line so the usual path stays lean.
  [[gnu::noinline]] void process_filling(int64_t size);

  double threshold_reciprocal = 1.0;
  double ratio = 1.0;
  double softness = 0.0001;
  GainCurveTable gain_table;
};
}  // namespace Ortel
