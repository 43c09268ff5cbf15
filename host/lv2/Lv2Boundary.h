#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>

#include "host/common/Boundary.h"

// The LV2 plug-in's failure answers, on the boundary every adapter shares.
namespace lv2host {

using hostboundary::Guarded;

// The run call: if the body throws, every connected output gets silence for the whole run
// rather than whatever half-written block was in it.
template <class Body>
void GuardedRun(float* const (&outputs)[2], uint32_t frames, Body&& body) noexcept {
  hostboundary::GuardedOr(
      false,
      [&]() noexcept {
        for (float* out : outputs)
          if (out) std::fill(out, out + frames, 0.0f);
      },
      [&] {
        std::forward<Body>(body)();
        return true;
      });
}

}  // namespace lv2host
