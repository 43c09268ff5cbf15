#pragma once

// A small host for the tests: loads the built module once per process and
// drives one instance through our own interface declarations.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "host/client/Vst3Client.h"

namespace rig {

constexpr vst3::ParamID kPreset = 1886548852;  // 'prst'
constexpr vst3::ParamID kBypass = 1651532147;  // 'bpas'
constexpr int kNumParams = 17;

vst3client::Module& SharedModule();  // loaded on first use, fails the test if it cannot be

struct Instance {
  vst3client::Instance in;
  vst3client::HostApplication app{"ortel-abi-test"};

  explicit Instance(bool initialise = true);
  ~Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  vst3::IComponent& component() { return *in.component; }
  vst3::IAudioProcessor& processor() { return *in.processor; }
  vst3::IEditController& controller() { return *in.controller; }
  vst3::IUnitInfo& units() { return *in.units; }

  vst3::tresult Setup(int bits, double rate = 48000.0, int maxBlock = 512);
  std::vector<uint8_t> SaveState();
  vst3::tresult LoadState(std::vector<uint8_t> bytes);
  bool initialised = false;
};

// Stereo planar audio of either precision.
template <class T>
struct Audio {
  std::vector<std::vector<T>> ch;
  Audio(int frames = 0, T fill = T(0))
      : ch(2, std::vector<T>(static_cast<std::size_t>(frames), fill)) {}
  int frames() const { return static_cast<int>(ch[0].size()); }
};

// Deterministic test music: two tones with a swelling envelope, loud enough to compress.
template <class T>
Audio<T> TestSignal(int frames, double rate = 48000.0) {
  Audio<T> a(frames);
  for (int i = 0; i < frames; ++i) {
    const double t = i / rate;
    const double env = 0.2 + 0.75 * std::fabs(std::sin(2.0 * M_PI * 3.0 * t));
    a.ch[0][static_cast<std::size_t>(i)] = static_cast<T>(env * std::sin(2.0 * M_PI * 220.0 * t));
    a.ch[1][static_cast<std::size_t>(i)] =
        static_cast<T>(env * 0.8 * std::sin(2.0 * M_PI * 330.0 * t + 0.5));
  }
  return a;
}

// One process call on frames [offset, offset+n) of the given buffers.
template <class T>
vst3::tresult Process(vst3::IAudioProcessor& p, Audio<T>* in, Audio<T>* out, int offset, int n,
                      vst3::IParameterChanges* changes = nullptr) {
  constexpr bool dbl = sizeof(T) == 8;
  T* inPtr[2] = {nullptr, nullptr};
  T* outPtr[2] = {nullptr, nullptr};
  vst3::AudioBusBuffers inBus{}, outBus{};
  if (in) {
    for (int c = 0; c < 2; ++c) inPtr[c] = in->ch[c].data() + offset;
    inBus.numChannels = 2;
  }
  if (out) {
    for (int c = 0; c < 2; ++c) outPtr[c] = out->ch[c].data() + offset;
    outBus.numChannels = 2;
  }
  if constexpr (dbl) {
    inBus.channelBuffers64 = inPtr;
    outBus.channelBuffers64 = outPtr;
  } else {
    inBus.channelBuffers32 = inPtr;
    outBus.channelBuffers32 = outPtr;
  }
  vst3::ProcessData d{};
  d.processMode = vst3::kRealtime;
  d.symbolicSampleSize = dbl ? vst3::kSample64 : vst3::kSample32;
  d.numSamples = n;
  d.numInputs = in ? 1 : 0;
  d.numOutputs = out ? 1 : 0;
  d.inputs = in ? &inBus : nullptr;
  d.outputs = out ? &outBus : nullptr;
  d.inputParameterChanges = changes;
  return p.process(d);
}

// Little-endian state fields.
double StateValue(const std::vector<uint8_t>& s, int index);
void SetStateValue(std::vector<uint8_t>& s, int index, double v);
int32_t StateBypass(const std::vector<uint8_t>& s);

}  // namespace rig
