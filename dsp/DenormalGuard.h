#pragma once

#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#define ORTEL_DENORMAL_GUARD_MXCSR 1
#elif defined(__aarch64__)
#include <cstdint>
#define ORTEL_DENORMAL_GUARD_FPCR 1
#endif

namespace Ortel {
// Turns on flushing of subnormal numbers to zero for the current thread while in scope and
// puts the flags back as they were on exit; the rest of the control register (rounding,
// exception masks, sticky flags) is left as the scope leaves it.
//
// The recursive filters decay into subnormal numbers after the signal stops, and subnormal
// arithmetic is many times slower. The library never changes the mode itself: whoever runs
// the audio callback puts one of these around it. On targets with neither MXCSR (x86-64) nor
// FPCR (AArch64) it does nothing.
class DenormalGuard {
public:
#if defined(ORTEL_DENORMAL_GUARD_MXCSR)
  using Control = unsigned int;
  static constexpr Control flush_to_zero = 0x8000;       // subnormal results become zero
  static constexpr Control denormals_are_zero = 0x0040;  // subnormal inputs read as zero
  static constexpr Control mask = flush_to_zero | denormals_are_zero;
  static Control ReadControl() noexcept {
    return _mm_getcsr();
  }
  static void WriteControl(Control c) noexcept {
    _mm_setcsr(c);
  }
#elif defined(ORTEL_DENORMAL_GUARD_FPCR)
  using Control = std::uint64_t;
  // FPCR.FZ does both: subnormal inputs and results are zero.
  static constexpr Control flush_to_zero = Control{1} << 24;
  static constexpr Control mask = flush_to_zero;
  static Control ReadControl() noexcept {
    Control c;
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(c));
    return c;
  }
  static void WriteControl(Control c) noexcept {
    __asm__ __volatile__("msr fpcr, %0" : : "r"(c));
  }
#endif

#if defined(ORTEL_DENORMAL_GUARD_MXCSR) || defined(ORTEL_DENORMAL_GUARD_FPCR)
#define ORTEL_DENORMAL_GUARD 1
  // Writing the register is slow (it orders the floating-point pipeline), and most hosts
  // already run their audio threads with the flags on: each write is made only when it
  // changes something.
  DenormalGuard() noexcept {
    const Control c = ReadControl();
    saved = c & mask;
    if (saved != mask) {
      WriteControl(c | mask);
    }
  }

  ~DenormalGuard() {
    const Control c = ReadControl();
    if ((c & mask) != saved) {
      WriteControl((c & ~mask) | saved);
    }
  }
#else
  DenormalGuard() noexcept = default;
  ~DenormalGuard() = default;
#endif

  DenormalGuard(const DenormalGuard&) = delete;
  DenormalGuard& operator=(const DenormalGuard&) = delete;

private:
#ifdef ORTEL_DENORMAL_GUARD
  Control saved;
#endif
};
}  // namespace Ortel
