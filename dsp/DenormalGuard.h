#pragma once

#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#define ORTEL_DENORMAL_GUARD_MXCSR 1
#endif

namespace Ortel {
// Turns on flush-to-zero and denormals-are-zero for the current thread while in scope and
// puts the two flags back as they were on exit; the rest of the control/status register
// (rounding, exception masks, sticky flags) is left as the scope leaves it.
//
// The recursive filters decay into subnormal numbers after the signal stops, and subnormal
// arithmetic is many times slower. The library never changes the mode itself: whoever runs
// the audio callback puts one of these around it. On targets without MXCSR it does nothing.
class DenormalGuard {
public:
#ifdef ORTEL_DENORMAL_GUARD_MXCSR
  static constexpr unsigned int flush_to_zero = 0x8000;
  static constexpr unsigned int denormals_are_zero = 0x0040;
  static constexpr unsigned int mask = flush_to_zero | denormals_are_zero;

  // Writing the register is slow (it orders the floating-point pipeline), and most hosts
  // already run their audio threads with both flags on: each write is made only when it
  // changes something.
  DenormalGuard() noexcept {
    const unsigned int csr = _mm_getcsr();
    saved = csr & mask;
    if (saved != mask) {
      _mm_setcsr(csr | mask);
    }
  }

  ~DenormalGuard() {
    const unsigned int csr = _mm_getcsr();
    if ((csr & mask) != saved) {
      _mm_setcsr((csr & ~mask) | saved);
    }
  }
#else
  DenormalGuard() noexcept = default;
  ~DenormalGuard() = default;
#endif

  DenormalGuard(const DenormalGuard&) = delete;
  DenormalGuard& operator=(const DenormalGuard&) = delete;

private:
#ifdef ORTEL_DENORMAL_GUARD_MXCSR
  unsigned int saved;
#endif
};
}  // namespace Ortel
