#include "dsp/BaseFilter.h"

#include <atomic>
#include <stdexcept>
#include <string>

namespace Ortel {
namespace {
// The failures of process_if_needed, out of line so its usual path keeps a small frame.
[[noreturn, gnu::cold, gnu::noinline]] void throw_zero_output_rate() {
  throw std::runtime_error(
      "Output sampling rate is 0, must be non 0 to compute the needed size for filters "
      "processing");
}

[[noreturn, gnu::cold, gnu::noinline]] void throw_unconnected(int32_t port) {
  throw std::runtime_error("Input port " + std::to_string(port) + " is not connected");
}
}  // namespace

BaseFilter::BaseFilter(int32_t input_port_count, int32_t output_port_count)
    : input_port_count(input_port_count),
      output_port_count(output_port_count),
      connections(static_cast<std::size_t>(input_port_count)) {}

BaseFilter::~BaseFilter() = default;

void BaseFilter::set_input_port_count(int32_t nb_ports) {
  connections.resize(static_cast<std::size_t>(nb_ports));
  input_port_count = nb_ports;
}

void BaseFilter::set_output_port_count(int32_t nb_ports) {
  output_port_count = nb_ports;
}

void BaseFilter::configure() {}

void BaseFilter::reserve_buffers(int64_t /*max_size*/) {}

void BaseFilter::reset_history() {}

void BaseFilter::clear_history() {
  reset_history();
}

void BaseFilter::reserve_block_size(int64_t max_size) {
  reserve_buffers(max_size);
}

uint64_t BaseFilter::new_mark_pass() {
  // Shared by every graph of the process, so a filter never mistakes another graph's pass
  // for its own; one relaxed increment per block.
  static std::atomic<uint64_t> passes{0};
  return passes.fetch_add(1, std::memory_order_relaxed) + 1;
}

void BaseFilter::mark_upstream(uint64_t pass) {
  // Marking reaches a shared source once per path to it; the pass number stops the walk at
  // a filter already marked in this pass, whose upstream is then marked too.
  if (mark_pass == pass) {
    return;
  }
  mark_pass = pass;
  needs_processing = true;
  for (const Connection& connection : connections) {
    if (connection.source != nullptr) {
      connection.source->mark_upstream(pass);
    }
  }
}

void BaseFilter::reinitialize() {
  configure();
}

void BaseFilter::set_input_port(int32_t input_port, BaseFilter* source, int32_t source_port) {
  // A null source has no output ports at all, so it fails the first check instead of crashing.
  if (source == nullptr || source_port < 0 || source_port >= source->output_port_count) {
    throw std::runtime_error("Output port does not exist for this filter");
  }
  if (input_port < 0 || input_port >= input_port_count) {
    throw std::runtime_error("Input port doesn't exist for this filter");
  }
  connections[static_cast<std::size_t>(input_port)] = Connection{source_port, source};
  // The connection stays in place even when the rates disagree.
  if (source->output_sampling_rate != input_sampling_rate) {
    throw std::runtime_error(
        "Input sample rate from this filter must be equal to the output sample rate of the "
        "connected filter");
  }
}

const BaseFilter* BaseFilter::get_input_source(int32_t input_port, int32_t* source_port) const {
  const Connection& c = connections.at(static_cast<std::size_t>(input_port));
  *source_port = c.source_port;
  return c.source;
}

void BaseFilter::set_input_sampling_rate(int32_t rate) {
  input_sampling_rate = rate;
  if (output_sampling_rate == 0) {
    output_sampling_rate = rate;
  }
  reinitialize();
}

void BaseFilter::set_output_sampling_rate(int32_t rate) {
  output_sampling_rate = rate;
  reinitialize();
}

void BaseFilter::process(int64_t size) {
  mark_upstream(new_mark_pass());
  process_if_needed(size);
}

void BaseFilter::mark_for_processing() {
  mark_upstream(new_mark_pass());
}

void BaseFilter::process_if_needed(int64_t size) {
  // Checked before the flag, so a filter already computed in this cycle still reports it.
  if (output_sampling_rate == 0) [[unlikely]] {
    throw_zero_output_rate();
  }
  if (!needs_processing) {
    return;
  }
  // Filters almost always run at one rate: the division only where they do not.
  const int64_t input_size = input_sampling_rate == output_sampling_rate
                                 ? size
                                 : size * input_sampling_rate / output_sampling_rate;
  for (int32_t i = 0; i < input_port_count; ++i) {
    BaseFilter* source = connections[static_cast<std::size_t>(i)].source;
    if (source == nullptr) [[unlikely]] {
      throw_unconnected(i);
    }
    // The same tests as process_if_needed's own, without the call for a source already done.
    if (source->needs_processing || source->output_sampling_rate == 0) {
      source->process_if_needed(input_size);
    }
  }
  gather_inputs(input_size);
  reserve_outputs(size);
  process_impl(size);
  needs_processing = false;
}
}  // namespace Ortel
