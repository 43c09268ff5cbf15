#pragma once

#include "dsp/InPointerFilter.h"
#include "dsp/OutPointerFilter.h"
#include "dsp/PipelineGlobalSinkFilter.h"
#include "dsp/TypedBaseFilter.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace OrtelTest {
using Signal = std::vector<double>;

constexpr int32_t test_rate = 48000;

// What a setter's std::out_of_range says, or "(no exception)".
inline std::string out_of_range_message(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::out_of_range& e) {
    return e.what();
  }
  return "(no exception)";
}

// Wires one filter between a channel-major source and sink and drives it through a
// pipeline driver, all at 48 kHz, the way the plug-in drives its graph.
class Harness {
public:
  Harness(Ortel::BaseFilter& filter, int32_t inputs, int32_t outputs)
      : filter(filter),
        inputs(inputs),
        outputs(outputs),
        source(nullptr, inputs, 0, false),
        sink(nullptr, outputs, 0, false) {
    for (int32_t i = 0; i < inputs; ++i) {
      filter.set_input_port(i, &source, i);
    }
    for (int32_t c = 0; c < outputs; ++c) {
      sink.set_input_port(c, &filter, c);
    }
    driver.add_filter(&sink);
    for (Ortel::BaseFilter* f :
         {static_cast<Ortel::BaseFilter*>(&source), &filter, static_cast<Ortel::BaseFilter*>(&sink),
          static_cast<Ortel::BaseFilter*>(&driver)}) {
      f->set_input_sampling_rate(test_rate);
      f->set_output_sampling_rate(test_rate);
    }
  }

  // Streams the input channels (all of one length) through the filter in blocks of the
  // given lengths and returns the output channels.
  std::vector<Signal> run(const std::vector<Signal>& channels,
                          std::initializer_list<int64_t> blocks) {
    return run(channels, std::vector<int64_t>(blocks));
  }

  std::vector<Signal> run(const std::vector<Signal>& channels, const std::vector<int64_t>& blocks) {
    const int64_t length = channels.empty() ? 0 : static_cast<int64_t>(channels[0].size());
    Signal in;
    for (const Signal& channel : channels) {
      in.insert(in.end(), channel.begin(), channel.end());
    }
    Signal out(static_cast<std::size_t>(length * outputs), -12345.0);
    source.set_pointer(in.data(), length);
    sink.set_pointer(out.data(), length);
    for (int64_t block : blocks) {
      driver.process(block);
    }
    std::vector<Signal> result;
    for (int32_t c = 0; c < outputs; ++c) {
      result.emplace_back(out.begin() + c * length, out.begin() + (c + 1) * length);
    }
    return result;
  }

  // One block over one sample per input channel; returns the output samples.
  Signal step(std::initializer_list<double> samples) {
    std::vector<Signal> channels;
    for (double sample : samples) {
      channels.push_back({sample});
    }
    std::vector<Signal> result = run(channels, {1});
    Signal flat;
    for (const Signal& channel : result) {
      flat.push_back(channel[0]);
    }
    return flat;
  }

  Ortel::BaseFilter& filter;
  int32_t inputs;
  int32_t outputs;
  Ortel::InPointerFilter source;
  Ortel::OutPointerFilter sink;
  Ortel::PipelineGlobalSinkFilter driver;
};

// Mono convenience: feeds one signal through a 1-in/1-out filter.
inline Signal run_mono(Ortel::BaseFilter& filter, const Signal& input,
                       std::initializer_list<int64_t> blocks) {
  Harness harness(filter, 1, 1);
  return harness.run({input}, blocks)[0];
}

inline bool same_bits(double a, double b) {
  return std::memcmp(&a, &b, sizeof(double)) == 0;
}
}  // namespace OrtelTest
