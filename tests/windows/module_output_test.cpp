// The module of another platform (Windows under Wine, arm64 Linux under qemu), loaded as a host
// there loads it, makes of the standard test signal what the x86-64 Linux module made of it,
// sample by sample, in every routing and both sample sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "tests/host/ModuleReference.h"

namespace {

#ifdef ORTEL_OUTPUT_BIT_IDENTICAL
// The same C library on both sides (glibc's pow, exp and log10 are the same code on x86-64 and
// AArch64): not a bit may differ.
constexpr double kRelative64 = 0;
constexpr double kRelative32 = 0;
#else
// 64 bit: the two C runtimes' pow and exp may differ in the last place, which the gain curve
// and the smoothing carry on; far below anything audible.
constexpr double kRelative64 = 1e-12;
// 32 bit: the same difference can flip the rounding of the final narrowing, so one float step
// (2^-23 of the value) is allowed, and nothing more.
constexpr double kRelative32 = 0x1p-23;
#endif
// Near a zero crossing a relative bound means nothing; below this the bound is absolute.
constexpr double kFloor = 1e-6;

const modref::Reference& LinuxReference() {
  static modref::Reference ref;
  static const bool read = modref::Read(ORTEL_REFERENCE_FILE, &ref);
  if (!read)
    throw std::runtime_error(std::string("no Linux reference at ") + ORTEL_REFERENCE_FILE +
                             " (the debug preset's tests write it)");
  return ref;
}

// The module this build made, or, for the release tests, the bundle an installer installed.
const char* InstalledBundle() {
  return std::getenv("ORTEL_TEST_INSTALLED_BUNDLE");
}

vst3client::Module& WindowsModule() {
  static vst3client::Module module;
  static std::string error;
  static const bool loaded =
      module.Load(InstalledBundle() ? InstalledBundle() : ORTEL_MODULE_FILE, error);
  if (!loaded) throw std::runtime_error(error);
  return module;
}

struct Worst {
  double ratio = 0;  // largest difference over its bound
  std::size_t at = 0;
};

Worst Compare(const std::vector<double>& got, const std::vector<double>& want, double relative) {
  Worst w;
  for (std::size_t i = 0; i < want.size(); ++i) {
    const double bound = relative * std::max(std::abs(want[i]), kFloor);
    const double r = got[i] == want[i] ? 0.0 : std::abs(got[i] - want[i]) / bound;
    if (!(r <= w.ratio)) w = {std::isnan(r) ? INFINITY : r, i};
  }
  return w;
}

class Output : public ::testing::TestWithParam<int> {};

TEST_P(Output, MatchesTheLinuxModuleInEveryRouting) {
  const int bits = GetParam();
  const modref::Reference& ref = LinuxReference();
  double worst = 0;
  for (int routing = 0; routing < modref::kRoutings; ++routing) {
    modref::Stereo out;
    std::string error;
    const bool ran = bits == 64 ? modref::Run<double>(WindowsModule().Factory(), ref.rate,
                                                      ref.input, routing, &out, error)
                                : modref::Run<float>(WindowsModule().Factory(), ref.rate, ref.input,
                                                     routing, &out, error);
    ASSERT_TRUE(ran) << error;
    const modref::Stereo& want = bits == 64 ? ref.out64[routing] : ref.out32[routing];
    ASSERT_EQ(out.left.size(), want.left.size());
    const double relative = bits == 64 ? kRelative64 : kRelative32;
    for (const auto& [got, expected, name] : {std::tuple{&out.left, &want.left, "left"},
                                              std::tuple{&out.right, &want.right, "right"}}) {
      const Worst w = Compare(*got, *expected, relative);
      EXPECT_LE(w.ratio, 1.0) << "routing " << routing << ", " << name << " sample " << w.at << ": "
                              << (*got)[w.at] << " against " << (*expected)[w.at];
      worst = std::max(worst, w.ratio);
    }
    // Where channel 1 compresses, the comparison is not one of two copies of the input.
    if (routing & 4) {
      EXPECT_NE(out.left, ref.input.left) << "routing " << routing;
    }
  }
  RecordProperty("worst_difference_over_bound", std::to_string(worst));
  std::printf("%d bit: largest difference %.3g of the bound\n", bits, worst);
}

INSTANTIATE_TEST_SUITE_P(SampleSizes, Output, ::testing::Values(64, 32),
                         [](const auto& info) { return std::to_string(info.param) + "Bit"; });

TEST(Bundle, HoldsTheSameModuleHostsFind) {
  vst3client::Module bundle;
  std::string error;
  ASSERT_TRUE(bundle.Load(InstalledBundle() ? InstalledBundle() : ORTEL_BUNDLE_DIR, error))
      << error;
  vst3::PFactoryInfo info{};
  ASSERT_EQ(bundle.Factory()->getFactoryInfo(&info), vst3::kResultOk);
  EXPECT_STREQ(info.vendor, "Veltrane");
  EXPECT_EQ(bundle.Factory()->countClasses(), 1);
}

}  // namespace
