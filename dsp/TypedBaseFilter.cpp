#include "dsp/TypedBaseFilter.h"

#include <boost/checked_delete.hpp>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <new>

namespace Ortel {
namespace {
// One buffer of size + history zeroed samples. A byte count that cannot be represented is
// a failed allocation like any other.
template <typename T>
boost::shared_array<T> allocate_buffer(int64_t size, int64_t history) {
  // Unused room after the samples: buffers are allocated one after another and sized for a
  // maximum that is usually a multiple of 4 KB, so without it they would all start at about the
  // same offset within a page, and the short blocks of twenty filters would compete for the same
  // few sets of the 8-way L1 cache. With it, each starts about 576 bytes further on.
  constexpr int64_t stagger = 68;
  constexpr int64_t max_elements =
      static_cast<int64_t>(std::numeric_limits<std::ptrdiff_t>::max() / sizeof(T)) - stagger;
  if (size < 0 || history < 0 || size > max_elements - history) {
    throw std::bad_alloc();
  }
  T* data = new T[static_cast<std::size_t>(size + history + stagger)]();
  return boost::shared_array<T>(data, boost::checked_array_deleter<T>());
}

// Makes room for a block of `size` samples on one port, keeping `history` samples ahead of it.
// `previous` is the length of the block last written to the port.
template <typename T>
T* prepare_port(boost::shared_array<T>& storage, T*& array, int64_t& capacity, int64_t size,
                int64_t history, int64_t previous) {
  if (capacity < size) {
    boost::shared_array<T> buffer = allocate_buffer<T>(size, history);
    T* fresh = buffer.get() + history;
    if (array != nullptr && history > 0) {
      const T* last = array + std::min(previous, capacity) - history;
      std::copy(last, last + history, fresh - history);
    }
    storage.swap(buffer);
    array = fresh;
    capacity = size;
  } else if (array != nullptr && history > 0 && previous > 0) {
    // Usually one sample: a forward loop (the target lies before the source) beats a call.
    const T* last = array + std::min(previous, capacity) - history;
    T* target = array - history;
    for (int64_t i = 0; i < history; ++i) {
      target[i] = last[i];
    }
  }
  return array;
}

// Grows one port's buffer to `size` samples outside a block, moving the history of the
// block last written (`previous` samples long, 0 when the history is already in place)
// to just before the array.
template <typename T>
void reserve_port(boost::shared_array<T>& storage, T*& array, int64_t& capacity, int64_t size,
                  int64_t history, int64_t previous) {
  if (capacity >= size && array != nullptr) {
    prepare_port(storage, array, capacity, size, history, previous);
    return;
  }
  boost::shared_array<T> buffer = allocate_buffer<T>(std::max(size, capacity), history);
  T* fresh = buffer.get() + history;
  if (array != nullptr && history > 0) {
    const T* last = previous > 0 ? array + std::min(previous, capacity) - history : array - history;
    std::copy(last, last + history, fresh - history);
  }
  storage.swap(buffer);
  array = fresh;
  capacity = std::max(size, capacity);
}
}  // namespace

template <typename DataType_>
TypedBaseFilter<DataType_>::TypedBaseFilter(int32_t input_port_count, int32_t output_port_count)
    : BaseFilter(input_port_count, output_port_count) {
  holds_samples = true;
  reset_input_buffers();
  reset_output_buffers();
}

template <typename DataType_>
TypedBaseFilter<DataType_>::~TypedBaseFilter() = default;

template <typename DataType_>
void TypedBaseFilter<DataType_>::reset_input_buffers() {
  const auto count = static_cast<std::size_t>(input_port_count);
  InputTable<boost::shared_array<DataType>> released(count);
  released.swap(input_storage);
  input_arrays.assign(count, nullptr);
  input_capacities.assign(count, 0);
  last_input_size = 0;
}

template <typename DataType_>
void TypedBaseFilter<DataType_>::reset_output_buffers() {
  const auto count = static_cast<std::size_t>(output_port_count);
  OutputTable<boost::shared_array<DataType>> released(count);
  released.swap(output_storage);
  output_arrays.assign(count, nullptr);
  output_capacities.assign(count, 0);
  last_output_size = 0;
  update_output_room();
}

template <typename DataType_>
void TypedBaseFilter<DataType_>::set_input_port_count(int32_t nb_ports) {
  if (nb_ports == input_port_count) {
    return;
  }
  BaseFilter::set_input_port_count(nb_ports);
  reset_input_buffers();
}

template <typename DataType_>
void TypedBaseFilter<DataType_>::set_output_port_count(int32_t nb_ports) {
  if (nb_ports == output_port_count) {
    return;
  }
  BaseFilter::set_output_port_count(nb_ports);
  reset_output_buffers();
}

template <typename DataType_>
void TypedBaseFilter<DataType_>::process_impl(int64_t /*size*/) {}

template <typename DataType_>
void TypedBaseFilter<DataType_>::gather_inputs(int64_t size) {
  // Usually every input reads its source's buffer in place; otherwise the slow half does all,
  // setting again the in-place ports this loop has already set, to the same arrays.
  const Connection* connection = connections.data();
  DataType** arrays = input_arrays.data();
  for (int32_t j = 0; j < input_port_count; ++j) {
    const BaseFilter* source = connection[j].source;
    if (!source->holds_samples || input_history > source->get_output_history()) [[unlikely]] {
      gather_copies(size);
      return;
    }
    DataType* array = static_cast<const TypedBaseFilter*>(source)
                          ->output_arrays[static_cast<std::size_t>(connection[j].source_port)];
    // Usually the same array as in the last block: a line only read is evicted for free.
    if (arrays[j] != array) {
      arrays[j] = array;
    }
  }
  last_input_size = size > 0 ? size : 0;
}

template <typename DataType_>
void TypedBaseFilter<DataType_>::gather_copies(int64_t size) {
  const int64_t previous = last_input_size;
  for (int32_t j = 0; j < input_port_count; ++j) {
    gather_copy(j, size, previous);
  }
  last_input_size = size > 0 ? size : 0;
}

template <typename DataType_>
void TypedBaseFilter<DataType_>::gather_copy(int32_t j, int64_t size, int64_t previous) {
  const int64_t history = input_history;
  const auto port = static_cast<std::size_t>(j);
  const BaseFilter* source = connections[port].source;
  const int32_t source_port = connections[port].source_port;

  if (input_history <= source->get_output_history() && source->holds_samples) {
    input_arrays[port] = static_cast<const TypedBaseFilter*>(source)
                             ->output_arrays[static_cast<std::size_t>(source_port)];
    return;
  }

  // Otherwise keep an owned copy. The array pointer may still alias a source from an earlier
  // connection, so the owned buffer is found through its handle.
  DataType* owned = input_storage[port] ? input_storage[port].get() + history : nullptr;
  DataType* array =
      prepare_port(input_storage[port], owned, input_capacities[port], size, history, previous);
  input_arrays[port] = array;

  // A source without samples leaves the buffer as it is.
  if (source->holds_samples) {
    const DataType* input = static_cast<const TypedBaseFilter*>(source)
                                ->output_arrays[static_cast<std::size_t>(source_port)];
    for (int64_t i = 0; i < size; ++i) array[i] = input[i];
  }
}

template <typename DataType_>
void TypedBaseFilter<DataType_>::reserve_outputs(int64_t size) {
  // Usually every buffer is large enough (they are sized at set-up) and at most one sample of
  // history moves; otherwise the slow half does all. One cached figure instead of a pass over
  // the ports.
  if (size > output_room || output_room < 0) [[unlikely]] {
    grow_outputs(size);
    return;
  }
  const int64_t previous = last_output_size;
  if (output_history == 1 && previous > 0) {
    // The one past sample of the recursive filters. The previous block fitted every buffer,
    // none has shrunk since (a reset also forgets the previous block), so it lies inside.
    DataType* const* arrays = output_arrays.data();
    for (int32_t j = 0; j < output_port_count; ++j) {
      DataType* array = arrays[j];
      array[-1] = array[previous - 1];
    }
  } else if (output_history > 1 && previous > 0) {
    move_histories(previous);
  }
  last_output_size = size > 0 ? size : 0;
}

template <typename DataType_>
void TypedBaseFilter<DataType_>::move_histories(int64_t previous) {
  const int64_t history = output_history;
  for (int32_t j = 0; j < output_port_count; ++j) {
    const auto port = static_cast<std::size_t>(j);
    DataType* array = output_arrays[port];
    // The target lies before the source, so a forward copy is safe.
    const DataType* last = array + std::min(previous, output_capacities[port]) - history;
    std::copy(last, last + history, array - history);
  }
}

template <typename DataType_>
void TypedBaseFilter<DataType_>::grow_outputs(int64_t size) {
  const int64_t previous = last_output_size;
  for (int32_t j = 0; j < output_port_count; ++j) {
    const auto port = static_cast<std::size_t>(j);
    prepare_port(output_storage[port], output_arrays[port], output_capacities[port], size,
                 static_cast<int64_t>(output_history), previous);
  }
  last_output_size = size > 0 ? size : 0;
  update_output_room();
}

template <typename DataType_>
void TypedBaseFilter<DataType_>::update_output_room() {
  int64_t room = std::numeric_limits<int64_t>::max();
  for (int32_t j = 0; j < output_port_count; ++j) {
    const auto port = static_cast<std::size_t>(j);
    room = output_arrays[port] == nullptr ? -1 : std::min(room, output_capacities[port]);
    if (room < 0) {
      break;
    }
  }
  output_room = room;
}

template <typename DataType_>
void TypedBaseFilter<DataType_>::reinitialize() {
  // The old buffers are dropped only after the fresh tables are in place.
  InputTable<boost::shared_array<DataType>> released_inputs;
  OutputTable<boost::shared_array<DataType>> released_outputs;
  released_inputs.swap(input_storage);
  released_outputs.swap(output_storage);
  reset_input_buffers();
  reset_output_buffers();
  BaseFilter::reinitialize();
}

template <typename DataType_>
void TypedBaseFilter<DataType_>::reserve_buffers(int64_t max_size) {
  if (max_size < 0) {
    return;
  }
  for (int32_t j = 0; j < output_port_count; ++j) {
    const auto port = static_cast<std::size_t>(j);
    reserve_port(output_storage[port], output_arrays[port], output_capacities[port], max_size,
                 static_cast<int64_t>(output_history), last_output_size);
  }
  last_output_size = 0;
  update_output_room();
  // Owned input copies exist only for sources without samples or with too short a history;
  // the ones the current wiring needs are sized too.
  for (int32_t j = 0; j < input_port_count; ++j) {
    const auto port = static_cast<std::size_t>(j);
    const BaseFilter* source = connections[port].source;
    const bool owned = input_storage[port] ||
                       (source != nullptr &&
                        (input_history > source->get_output_history() || !source->holds_samples));
    if (!owned) {
      continue;
    }
    DataType* array = input_storage[port] ? input_storage[port].get() + input_history : nullptr;
    reserve_port(input_storage[port], array, input_capacities[port], max_size,
                 static_cast<int64_t>(input_history), last_input_size);
    input_arrays[port] = array;
  }
  last_input_size = 0;
}

template <typename DataType_>
void TypedBaseFilter<DataType_>::reset_history() {
  // Forgetting the previous blocks' lengths keeps the next block from moving their last
  // samples in front of it; the histories already there become zeros, as in a fresh buffer.
  for (int32_t j = 0; j < output_port_count; ++j) {
    DataType* array = output_arrays[static_cast<std::size_t>(j)];
    if (array != nullptr) {
      std::fill(array - output_history, array, DataType());
    }
  }
  last_output_size = 0;
  for (int32_t j = 0; j < input_port_count; ++j) {
    const auto port = static_cast<std::size_t>(j);
    if (input_storage[port]) {
      DataType* owned = input_storage[port].get() + input_history;
      std::fill(owned - input_history, owned, DataType());
    }
  }
  last_input_size = 0;
}

template <typename DataType_>
void TypedBaseFilter<DataType_>::fill_output_history(DataType value) {
  for (int32_t j = 0; j < output_port_count; ++j) {
    const auto port = static_cast<std::size_t>(j);
    reserve_port(output_storage[port], output_arrays[port], output_capacities[port],
                 output_capacities[port], static_cast<int64_t>(output_history), last_output_size);
  }
  last_output_size = 0;
  update_output_room();
  for (int32_t j = 0; j < output_port_count; ++j) {
    DataType* array = output_arrays[static_cast<std::size_t>(j)];
    std::fill(array - output_history, array, value);
  }
}

template class TypedBaseFilter<double>;
}  // namespace Ortel
