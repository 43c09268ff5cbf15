#include "dsp/DenormalGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {
// volatile keeps the arithmetic at run time, under the current mode.
double halve_smallest_normal() {
  volatile double tiny = std::numeric_limits<double>::min();
  volatile double half = 0.5;
  return tiny * half;
}

double add_subnormal_to_zero() {
  volatile double subnormal = std::numeric_limits<double>::denorm_min() * 8;
  volatile double zero = 0.0;
  return subnormal + zero;
}

TEST(DenormalGuard, FlushesSubnormalsOnlyWhileInScope) {
#ifndef ORTEL_DENORMAL_GUARD
  GTEST_SKIP() << "no flush-to-zero control on this target";
#else
  ASSERT_EQ(std::fpclassify(halve_smallest_normal()), FP_SUBNORMAL);
  {
    Ortel::DenormalGuard guard;
    EXPECT_EQ(halve_smallest_normal(), 0.0);  // flush to zero
    EXPECT_EQ(add_subnormal_to_zero(), 0.0);  // denormals are zero
    {
      Ortel::DenormalGuard nested;
      EXPECT_EQ(halve_smallest_normal(), 0.0);
    }
    EXPECT_EQ(halve_smallest_normal(), 0.0);  // the nested guard restored "on"
  }
  EXPECT_EQ(std::fpclassify(halve_smallest_normal()), FP_SUBNORMAL);
  EXPECT_EQ(std::fpclassify(add_subnormal_to_zero()), FP_SUBNORMAL);
#endif
}

// Whatever the two flags were on entry, and whatever the scope did to them, they are put back;
// the guard writes the register only when that changes it.
TEST(DenormalGuard, RestoresTheFlagsAsTheyWere) {
#ifndef ORTEL_DENORMAL_GUARD
  GTEST_SKIP() << "no flush-to-zero control on this target";
#else
  using Ortel::DenormalGuard;
  using Control = DenormalGuard::Control;
  const Control original = DenormalGuard::ReadControl();
#ifdef ORTEL_DENORMAL_GUARD_MXCSR
  const Control entries[] = {0u, DenormalGuard::flush_to_zero, DenormalGuard::denormals_are_zero,
                             DenormalGuard::mask};
#else
  const Control entries[] = {0u, DenormalGuard::mask};
#endif
  for (const Control entry : entries) {
    for (const bool scope_clears : {false, true}) {
      DenormalGuard::WriteControl((original & ~DenormalGuard::mask) | entry);
      {
        DenormalGuard guard;
        EXPECT_EQ(DenormalGuard::ReadControl() & DenormalGuard::mask, DenormalGuard::mask);
        if (scope_clears)
          DenormalGuard::WriteControl(DenormalGuard::ReadControl() & ~DenormalGuard::mask);
      }
      EXPECT_EQ(DenormalGuard::ReadControl() & DenormalGuard::mask, entry)
          << entry << " " << scope_clears;
    }
  }
  DenormalGuard::WriteControl(original);
#endif
}
}  // namespace
