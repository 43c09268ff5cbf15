#pragma once

#include "dsp/BaseFilter.h"

#include <cstdint>
#include <vector>

namespace Ortel {
// The driver of a graph: it has no ports and, per block, pulls its registered filters
// (normally the sinks) in registration order. Every filter is marked before any is pulled,
// so a filter shared by two sinks is computed once, during the first sink's pull.
class PipelineGlobalSinkFilter : public BaseFilter {
public:
  PipelineGlobalSinkFilter();
  ~PipelineGlobalSinkFilter() override;

  // Registers a filter to pull; a filter already registered is not added again.
  void add_filter(BaseFilter* filter);
  const std::vector<BaseFilter*>& get_filters() const { return registered_filters; }

protected:
  void process_impl(int64_t size) override;
  void gather_inputs(int64_t size) override;
  void reserve_outputs(int64_t size) override;

  std::vector<BaseFilter*> registered_filters;
};
}  // namespace Ortel
