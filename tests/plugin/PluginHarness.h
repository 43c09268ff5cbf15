#pragma once

#include <cstdint>
#include <vector>

#include "plugin/OrtelStereoCompressor.h"
#include "tests/plugin/ReferenceCompressor.h"
#include "tests/plugin/TestSignals.h"

// Opens the graph to the tests, so they can read back what each parameter set.
class InspectableCompressor : public OrtelStereoCompressor {
public:
  using OrtelStereoCompressor::apply_gain;
  using OrtelStereoCompressor::channel2_controls;
  using OrtelStereoCompressor::dry_wet_mixer;
  using OrtelStereoCompressor::Filters;
  using OrtelStereoCompressor::gain_computer_ch1;
  using OrtelStereoCompressor::gain_computer_ch2;
  using OrtelStereoCompressor::gain_smoother_ch1;
  using OrtelStereoCompressor::gain_smoother_ch2;
  using OrtelStereoCompressor::makeup_ch1;
  using OrtelStereoCompressor::makeup_ch2;
  using OrtelStereoCompressor::ms_decoder_volume;
  using OrtelStereoCompressor::ms_encoder_volume;
  using OrtelStereoCompressor::pipeline;
  using OrtelStereoCompressor::power_ch1;
  using OrtelStereoCompressor::power_ch2;
};

// Sets a real value the way the framework does (store, then notify).
inline void SetParam(IPlugBase& plug, int idx, double value) {
  plug.GetParam(idx)->Set(value);
  plug.OnParameterChange(idx);
}

struct StereoOut {
  std::vector<double> left, right;
};

// Runs samples [begin, begin + n) of the signal through ProcessBlock in one call.
inline StereoOut RunBlock(IPlugBase& plug, const StereoSignal& in, int64_t begin, int n) {
  StereoOut out{std::vector<double>(static_cast<size_t>(n)),
                std::vector<double>(static_cast<size_t>(n))};
  double* inputs[2] = {const_cast<double*>(in.left.data() + begin),
                       const_cast<double*>(in.right.data() + begin)};
  double* outputs[2] = {out.left.data(), out.right.data()};
  plug.ProcessBlock(inputs, outputs, n);
  return out;
}

inline StereoOut RunModel(ReferenceCompressor& model, const StereoSignal& in, int64_t begin,
                          int n) {
  StereoOut out{std::vector<double>(static_cast<size_t>(n)),
                std::vector<double>(static_cast<size_t>(n))};
  model.Process(in.left.data() + begin, in.right.data() + begin, out.left.data(), out.right.data(),
                n);
  return out;
}
