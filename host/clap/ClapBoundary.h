#pragma once

#include <utility>

#include "host/clap/abi/process.h"
#include "host/common/Boundary.h"

// The CLAP module's failure answers, on the boundary every adapter shares: false, null or
// nothing for the entry points that answer those (hostboundary::Guarded), and for processing an
// error with silence in the host's outputs.
namespace claphost {

using hostboundary::Guarded;

// Fills every output port's channels with silence for the block's length, in whichever sample
// size each port carries.
void WriteSilence(const clap::process& data) noexcept;

// The processing call: if the body throws, the host gets silence and an error rather than
// whatever half-written block was in the buffers.
template <class Body>
clap::process_status GuardedProcess(const clap::process& data, Body&& body) noexcept {
  return hostboundary::GuardedOr(
      clap::kProcessError, [&]() noexcept { WriteSilence(data); }, std::forward<Body>(body));
}

}  // namespace claphost
