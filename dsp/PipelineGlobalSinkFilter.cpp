#include "dsp/PipelineGlobalSinkFilter.h"

#include <algorithm>
#include <stdexcept>

namespace Ortel {
PipelineGlobalSinkFilter::PipelineGlobalSinkFilter() : BaseFilter(0, 0) {}

PipelineGlobalSinkFilter::~PipelineGlobalSinkFilter() = default;

void PipelineGlobalSinkFilter::add_filter(BaseFilter* filter) {
  // A null filter could only crash the next block.
  if (filter == nullptr) {
    return;
  }
  if (std::find(registered_filters.begin(), registered_filters.end(), filter) ==
      registered_filters.end()) {
    registered_filters.push_back(filter);
  }
}

void PipelineGlobalSinkFilter::gather_inputs(int64_t /*size*/) {}

void PipelineGlobalSinkFilter::reserve_outputs(int64_t /*size*/) {}

void PipelineGlobalSinkFilter::process_impl(int64_t size) {
  // Block lengths are scaled against the input rate; without one they are undefined.
  if (input_sampling_rate == 0) {
    throw std::runtime_error(
        "Input sampling rate is 0, must be non 0 to compute the needed size for filters "
        "processing");
  }
  const uint64_t pass = new_mark_pass();
  for (BaseFilter* filter : registered_filters) {
    filter->mark_upstream(pass);
  }
  for (BaseFilter* filter : registered_filters) {
    // Sinks almost always run at the graph's rate: the division only where they do not.
    const int32_t rate = filter->get_output_sampling_rate();
    filter->process_if_needed(rate == input_sampling_rate ? size
                                                          : size * rate / input_sampling_rate);
  }
}
}  // namespace Ortel
