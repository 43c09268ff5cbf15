#include "host/vst3/Vst3Boundary.h"

#include <algorithm>
#include <cstddef>

namespace vst3host {

using namespace vst3;

void WriteSilence(const ProcessData& data) noexcept {
  if (data.numSamples <= 0 || data.numOutputs <= 0 || data.outputs == nullptr) return;
  const bool dbl = data.symbolicSampleSize == kSample64;
  if (!dbl && data.symbolicSampleSize != kSample32) return;
  const AudioBusBuffers& out = data.outputs[0];
  if (out.channelBuffers32 == nullptr) return;
  const auto n = static_cast<std::size_t>(data.numSamples);
  for (int32 c = 0; c < out.numChannels; ++c) {
    if (dbl && out.channelBuffers64[c]) std::fill_n(out.channelBuffers64[c], n, 0.0);
    if (!dbl && out.channelBuffers32[c]) std::fill_n(out.channelBuffers32[c], n, 0.0f);
  }
}

}  // namespace vst3host
