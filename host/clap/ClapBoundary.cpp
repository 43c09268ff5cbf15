#include "host/clap/ClapBoundary.h"

#include <algorithm>
#include <cstddef>

namespace claphost {

void WriteSilence(const clap::process& data) noexcept {
  if (data.audio_outputs == nullptr || data.frames_count == 0) return;
  const std::size_t n = data.frames_count;
  for (std::uint32_t port = 0; port < data.audio_outputs_count; ++port) {
    const clap::audio_buffer& out = data.audio_outputs[port];
    for (std::uint32_t c = 0; c < out.channel_count; ++c) {
      if (out.data32 && out.data32[c]) std::fill_n(out.data32[c], n, 0.0f);
      if (out.data64 && out.data64[c]) std::fill_n(out.data64[c], n, 0.0);
    }
  }
}

}  // namespace claphost
