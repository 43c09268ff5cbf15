#pragma once

#include <new>
#include <utility>

#include "host/vst3/abi/component.h"

// Where the host's calls enter the module. Every entry point is noexcept: an exception must
// never unwind into a host, which was not compiled to expect one. Each runs its body through
// one of these helpers, which turn whatever the body throws into that entry point's answer for
// a failure. Only standard C++ here, so the Windows module shares it.
namespace vst3host {

// Answers `failed` if the body throws.
template <class Result, class Body>
Result Guarded(Result failed, Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    return failed;
  }
}

// For bodies with nothing to answer: an exception is dropped.
template <class Body>
void Guarded(Body&& body) noexcept {
  try {
    std::forward<Body>(body)();
  } catch (...) {}
}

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
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    WriteSilence(data);
    return vst3::kInternalError;
  }
}

}  // namespace vst3host
