#pragma once

#include <boost/container/small_vector.hpp>

#include <cstdint>

namespace Ortel {
// A node of the filter graph: numbered input and output ports, sampling rates and the
// pull-driven block cycle. Sample storage lives in TypedBaseFilter.
//
// The graph must be acyclic: marking and pulling recurse upstream without a visited set.
// One thread at a time; wiring, rate changes and processing must not overlap.
class BaseFilter {
public:
  BaseFilter(int32_t input_port_count, int32_t output_port_count);
  BaseFilter(const BaseFilter&) = delete;
  BaseFilter& operator=(const BaseFilter&) = delete;

  // The virtual operations are declared in their fixed slot order; keep it that way.
  virtual ~BaseFilter();
  virtual void set_input_port_count(int32_t nb_ports);
  virtual void set_output_port_count(int32_t nb_ports);

protected:
  virtual void process_impl(int64_t size) = 0;
  virtual void gather_inputs(int64_t size) = 0;
  virtual void reserve_outputs(int64_t size) = 0;
  virtual void configure();
  virtual void reinitialize();
  // Sizes every owned buffer for blocks of up to `max_size` samples, keeping the histories.
  virtual void reserve_buffers(int64_t max_size);
  // Forgets every past sample the filter carries into its next block (see clear_history).
  virtual void reset_history();

public:
  // Connects input port `input_port` of this filter to output port `source_port` of `source`.
  void set_input_port(int32_t input_port, BaseFilter* source, int32_t source_port);

  void set_input_sampling_rate(int32_t rate);
  void set_output_sampling_rate(int32_t rate);
  int32_t get_input_sampling_rate() const { return input_sampling_rate; }
  int32_t get_output_sampling_rate() const { return output_sampling_rate; }
  int32_t get_output_history() const { return output_history; }
  int32_t get_input_port_count() const { return input_port_count; }
  int32_t get_output_port_count() const { return output_port_count; }
  // The filter feeding input port `input_port` (null while unconnected), and through
  // `source_port` which of its output ports.
  const BaseFilter* get_input_source(int32_t input_port, int32_t* source_port) const;

  // Allocates now what blocks of up to `max_size` samples need, so that processing such
  // blocks allocates nothing. Histories are kept; larger blocks still grow the buffers.
  void reserve_block_size(int64_t max_size);

  // Makes the next block start as the first one after the last rate change would: every
  // carried history is zeroed, the buffers and settings stay. Allocates nothing, so it may run
  // on the audio thread between blocks.
  void clear_history();

  // Computes one block of `size` samples on every output port, pulling everything upstream first.
  void process(int64_t size);
  // The recursive half of process(): computes this filter unless it already ran in this cycle.
  void process_if_needed(int64_t size);
  // Flags this filter and everything upstream of it as to be computed.
  void mark_for_processing();

protected:
  friend class PipelineGlobalSinkFilter;
  template <typename>
  friend class TypedBaseFilter;

  // A number no earlier marking pass of any graph has used.
  static uint64_t new_mark_pass();
  // Marks this filter and its upstream, visiting each filter once per pass.
  void mark_upstream(uint64_t pass);

  struct Connection {
    int32_t source_port = -1;
    BaseFilter* source = nullptr;
  };

  bool needs_processing = true;
  uint64_t mark_pass = 0;
  // Whether the output arrays hold samples a connected filter can read: set by TypedBaseFilter;
  // the driver's added ports (it has none of its own) hold none.
  bool holds_samples = false;
  int32_t input_port_count;
  int32_t output_port_count;
  int32_t input_sampling_rate = 0;
  int32_t output_sampling_rate = 0;
  // In the object for the usual few ports, so that a block finds a filter's wiring in the lines
  // it reads anyway instead of in a heap block of its own.
  boost::container::small_vector<Connection, 4> connections;
  int32_t input_history = 0;
  int32_t output_history = 0;
};
}  // namespace Ortel
