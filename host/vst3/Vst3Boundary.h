#pragma once

#include <new>
#include <utility>

#include "host/common/Boundary.h"
#include "host/vst3/abi/component.h"

// The VST3 module's failure answers, on the boundary every adapter shares.
namespace vst3host {

using hostboundary::Guarded;

// A result code: kOutOfMemory for a failed allocation, kInternalError for anything else.
template <class Body>
vst3::tresult GuardedResult(Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (const std::bad_alloc&) {
    return vst3::kOutOfMemory;
  } catch (...) {
    return vst3::kInternalError;
  }
}

// Fills the first output bus with silence, for the sample size the block names; buffers of a
// size it does not name are left alone, since nothing tells how long they are.
void WriteSilence(const vst3::ProcessData& data) noexcept;

// The processing call: where audio is due and the body throws, the host gets silence and
// kInternalError rather than whatever half-written block was in the buffers.
template <class Body>
vst3::tresult GuardedProcess(const vst3::ProcessData& data, Body&& body) noexcept {
  return hostboundary::GuardedOr(
      vst3::tresult{vst3::kInternalError}, [&]() noexcept { WriteSilence(data); },
      std::forward<Body>(body));
}

}  // namespace vst3host
