#include "Vst3Rig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

namespace rig {

vst3client::Module& SharedModule() {
  static vst3client::Module module;
  static bool loaded = false;
  if (!loaded) {
    std::string error;
    if (!module.Load(ORTEL_BUNDLE_DIR, error)) throw std::runtime_error(error);
    loaded = true;
  }
  return module;
}

Instance::Instance(bool initialise) {
  std::string error;
  if (!in.Create(SharedModule().Factory(), error)) throw std::runtime_error(error);
  if (initialise) {
    if (in.component->initialize(&app) != vst3::kResultOk)
      throw std::runtime_error("initialize failed");
    initialised = true;
  }
}

Instance::~Instance() {
  if (initialised) in.component->terminate();
  in.Reset();
}

vst3::tresult Instance::Setup(int bits, double rate, int maxBlock) {
  vst3::ProcessSetup s{vst3::kRealtime, bits == 64 ? vst3::kSample64 : vst3::kSample32, maxBlock,
                       rate};
  return in.processor->setupProcessing(s);
}

std::vector<uint8_t> Instance::SaveState() {
  vst3client::MemoryStream s;
  EXPECT_EQ(in.controller->getState(&s), vst3::kResultOk);
  return s.Bytes();
}

vst3::tresult Instance::LoadState(std::vector<uint8_t> bytes) {
  vst3client::MemoryStream s(std::move(bytes));
  return in.controller->setState(&s);
}

double StateValue(const std::vector<uint8_t>& s, int index) {
  uint64_t bits = 0;
  for (int b = 7; b >= 0; --b) bits = (bits << 8) | s.at(static_cast<std::size_t>(8 * index + b));
  double v;
  std::memcpy(&v, &bits, 8);
  return v;
}

void SetStateValue(std::vector<uint8_t>& s, int index, double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  for (int b = 0; b < 8; ++b)
    s.at(static_cast<std::size_t>(8 * index + b)) = static_cast<uint8_t>(bits >> (8 * b));
}

int32_t StateBypass(const std::vector<uint8_t>& s) {
  uint32_t v = 0;
  for (int b = 3; b >= 0; --b) v = (v << 8) | s.at(static_cast<std::size_t>(136 + b));
  return static_cast<int32_t>(v);
}

}  // namespace rig
