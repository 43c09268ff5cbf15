#pragma once

#include "dsp/BaseFilter.h"

#include <boost/container/small_vector.hpp>
#include <boost/shared_array.hpp>

#include <cstdint>

namespace Ortel {
// Adds the per-port sample buffers to BaseFilter. Only the double instantiation is built.
//
// Each owned buffer is one allocation of capacity + history samples; the array pointer of a
// port points `history` samples past its start, so elements -history .. -1 hold the last
// samples of the previous block.
template <typename DataType_>
class TypedBaseFilter : public BaseFilter {
public:
  using DataType = DataType_;
  // The per-port tables live in the object for up to four inputs and two outputs, the most any
  // filter of the compressor has, so that a block reads them from the lines it reads the filter
  // from; more ports move a table to the heap.
  template <typename T>
  using InputTable = boost::container::small_vector<T, 4>;
  template <typename T>
  using OutputTable = boost::container::small_vector<T, 2>;

  TypedBaseFilter(int32_t input_port_count, int32_t output_port_count);
  ~TypedBaseFilter() override;
  void set_input_port_count(int32_t nb_ports) override;
  void set_output_port_count(int32_t nb_ports) override;

protected:
  void process_impl(int64_t size) override;
  void gather_inputs(int64_t size) override;
  void reserve_outputs(int64_t size) override;
  void reinitialize() override;
  void reserve_buffers(int64_t max_size) override;
  void reset_history() override;
  // Sets every output port's history (the samples before the next block) to `value`.
  // Allocates only for a port that has no buffer yet.
  void fill_output_history(DataType value);

  // What every block reads comes first, next to the base's fields, so that it spans as few
  // cache lines as it can; the storage and capacities change only with the buffers.
  InputTable<DataType*> input_arrays;
  OutputTable<DataType*> output_arrays;

private:
  // Length of the previous block, needed to find the samples that become the next block's
  // history. Zero after a reset, and after an empty block (whose history is already in place).
  int64_t last_input_size = 0;
  int64_t last_output_size = 0;
  // The longest block every output port takes without growing: the smallest capacity, or -1
  // while a port has no buffer. A subclass may point an output array elsewhere (the input
  // filter's in-place blocks), but never at null.
  int64_t output_room = -1;

protected:
  InputTable<boost::shared_array<DataType>> input_storage;
  InputTable<int64_t> input_capacities;
  OutputTable<boost::shared_array<DataType>> output_storage;
  OutputTable<int64_t> output_capacities;

private:
  // The rare halves of gather_inputs and reserve_outputs, kept out of their loops.
  [[gnu::noinline]] void gather_copies(int64_t size);
  void gather_copy(int32_t port, int64_t size, int64_t previous);
  [[gnu::noinline]] void grow_outputs(int64_t size);
  [[gnu::noinline]] void move_histories(int64_t previous);
  void reset_input_buffers();
  void reset_output_buffers();
  // Recomputes output_room; called by every function here that changes an output buffer.
  void update_output_room();
};

extern template class TypedBaseFilter<double>;
}  // namespace Ortel
