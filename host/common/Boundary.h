#pragma once

#include <utility>

// Where a host's calls enter one of our modules, whatever the format. Every entry point is
// noexcept: an exception must never unwind into a host, which was not compiled to expect one.
// Each runs its body through one of these helpers, which turn whatever the body throws into
// that entry point's answer for a failure; each adapter keeps its format's own answers (result
// codes, silence for audio) beside it. Only standard C++ here, so every module shares it.
namespace hostboundary {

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

// Runs the body; if it throws, runs `onFailure` (which must not throw) and answers `failed`.
// For entry points whose failure has to leave something behind, such as silence in the
// host's output buffers.
template <class Result, class Body, class OnFailure>
Result GuardedOr(Result failed, OnFailure&& onFailure, Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    std::forward<OnFailure>(onFailure)();
    return failed;
  }
}

}  // namespace hostboundary
