#pragma once

#include <atomic>

#include "host/vst3/abi/base.h"

namespace vst3host {

// The reference count of an object the host holds: one reference when made, deleted by its
// last release.
class RefCount {
public:
  vst3::uint32 Add() noexcept { return mCount.fetch_add(1, std::memory_order_relaxed) + 1; }
  // The references left; the last one deletes `owner`.
  template <class Owner>
  vst3::uint32 Release(Owner* owner) noexcept {
    const vst3::uint32 left = mCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete owner;
    return left;
  }

private:
  std::atomic<vst3::uint32> mCount{1};
};

}  // namespace vst3host
