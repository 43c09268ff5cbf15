#pragma once

#include "dsp/TypedBaseFilter.h"
#include "dsp/ZeroedMemory.h"

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace Ortel {
// The gain curve of a GainCompressorFilter, tabulated lazily. A ratio or softness change only
// starts a new generation (constant time); an entry is computed, with the same expression as
// a full rebuild, the first time a block looks it up, and every block also completes a small
// run of the remaining entries, so the table is whole again after a few hundred blocks and
// the lookups are plain loads from then on.
//
// The storage comes zeroed from the system and a zero entry means "not computed" (no gain of
// the curve is zero, and one that underflowed to zero is only computed again), so an instance
// is resident only where its blocks looked up or completed entries. Each run of
// `entries_per_stamp` entries carries the generation it was last written in: a run of an older
// one is cleared when first touched, which is what makes a new curve constant-time.
class GainCurveTable {
public:
  // The geometry: entry k is the gain for a power of k / steps_per_unit times the threshold.
  static constexpr int64_t size_entries = 131072;
  static constexpr double steps_per_unit = 64;
  static constexpr int64_t entries_per_stamp = 64;

  GainCurveTable();

  // Starts a new curve; every entry is stale until computed again.
  void set_curve(double ratio, double softness);
  // True when every entry belongs to the current curve.
  bool complete() const { return next_pending >= size_entries; }
  // Computes `count` more stale entries in index order.
  void complete_some(int64_t count);
  // Entry k of the current curve, computed now if it is stale.
  double entry(int64_t k) const {
    const int64_t run = k / entries_per_stamp;
    if (stamps[run] != generation) [[unlikely]] {
      renew(run);
    }
    if (values[k] == 0) [[unlikely]] {
      fill(k);
    }
    return values[k];
  }

  std::size_t size() const { return static_cast<std::size_t>(size_entries); }
  std::size_t capacity() const { return size(); }
  // The entries as stored: only entries already computed hold the current curve.
  const double* data() const { return values; }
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
  const_iterator end() const { return const_iterator(this, size()); }

private:
  static constexpr int64_t stamp_count = size_entries / entries_per_stamp;

  // Clears a run of an older generation and gives it the current one.
  [[gnu::noinline]] void renew(int64_t run) const;
  [[gnu::noinline]] void fill(int64_t k) const;

  double ratio = 1.0;
  double softness = 0.0001;
  uint32_t generation = 1;   // stamps start at 0: every run is stale until first touched
  int64_t next_pending = 0;  // every entry below it is current
  ZeroedMemory storage;
  // Filled on demand from const lookups: a cache of a pure function of (ratio, softness, k).
  double* values;    // size_entries of them in `storage`
  uint32_t* stamps;  // stamp_count of them in `storage`, after the values
};

// Maps a power to a linear gain through a soft-knee compression curve. The curve is
// tabulated relative to the threshold (GainCurveTable's geometry), so a threshold change costs
// nothing, and ratio and softness changes only mark the table stale: its entries are computed
// as blocks need them.
class GainCompressorFilter : public TypedBaseFilter<double> {
public:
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
  // Looks gains up in `source`'s table (and completes it) in the blocks where both filters have
  // the same ratio and softness, instead of computing the same entries in a table of its own:
  // the same gains from half the memory. Null stops it. `source` must outlive this filter and
  // run on the same thread.
  void share_table_of(GainCompressorFilter* source) { table_source = source; }

protected:
  void process_impl(int64_t size) override;
  // The blocks that find stale entries, kept out of line so the usual path stays lean.
  [[gnu::noinline]] void process_filling(GainCurveTable& table, int64_t size);

  double threshold_reciprocal = 1.0;
  double ratio = 1.0;
  double softness = 0.0001;
  GainCompressorFilter* table_source = nullptr;
  GainCurveTable gain_table;
};
}  // namespace Ortel
