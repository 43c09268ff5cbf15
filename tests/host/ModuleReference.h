#pragma once

// The same module run on both platforms: the Linux debug build writes what its module makes of
// the standard test signal in every routing and both sample sizes, and the Windows test runs
// its module the same way and compares. Both targets are x86-64, so the file holds plain
// little-endian numbers.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/client/Vst3Client.h"

namespace modref {

constexpr int kRoutings = 16;  // bit 0 middle/side, 1 link, 2 enable channel 1, 3 enable channel 2
constexpr int kBlock = 512;
constexpr int kParams = 17;
constexpr char kMagic[8] = {'O', 'R', 'T', 'E', 'L', 'R', 'E', 'F'};

// Settings that compress both channels audibly, with the four switches from the routing's bits.
inline std::vector<uint8_t> StateFor(int routing) {
  const double values[kParams] = {
      static_cast<double>(routing & 1),
      static_cast<double>((routing >> 1) & 1),
      static_cast<double>((routing >> 2) & 1),
      static_cast<double>((routing >> 3) & 1),
      5,
      80,
      -20,
      8,
      -1,
      6,  // channel 1: attack, release, threshold, ratio, softness, make-up
      20,
      60,
      -30,
      4,
      -3,
      3,     // channel 2
      0.8};  // dry/wet
  std::vector<uint8_t> state(140, 0);
  std::memcpy(state.data(), values, sizeof values);
  return state;
}

struct Stereo {
  std::vector<double> left, right;
};

// One fresh instance, the routing's state, the whole signal in blocks of kBlock at `bits`; the
// output widened to double (exactly, for 32 bits).
template <class T>
bool Run(vst3::IPluginFactory* factory, double rate, const Stereo& in, int routing, Stereo* out,
         std::string& error) {
  using namespace vst3;
  vst3client::Session session("ortel-module-reference");
  if (!session.Open(factory, error)) return false;
  const ProcessSetup setup{kOffline, sizeof(T) == 8 ? kSample64 : kSample32, kBlock, rate};
  if (!session.Start(setup, error)) return false;
  vst3client::MemoryStream state(StateFor(routing));
  if (session.Plugin().component->setState(&state) != kResultOk) {
    error = "the plug-in refused the state";
    return false;
  }
  const std::size_t frames = in.left.size();
  out->left.assign(frames, 0.0);
  out->right.assign(frames, 0.0);
  std::vector<T> inL(kBlock), inR(kBlock), outL(kBlock), outR(kBlock);
  T* ip[2] = {inL.data(), inR.data()};
  T* op[2] = {outL.data(), outR.data()};
  AudioBusBuffers inBus = vst3client::BusOf(ip, 2), outBus = vst3client::BusOf(op, 2);
  for (std::size_t at = 0; at < frames; at += kBlock) {
    const std::size_t n = std::min<std::size_t>(kBlock, frames - at);
    for (std::size_t i = 0; i < n; ++i) {
      inL[i] = static_cast<T>(in.left[at + i]);
      inR[i] = static_cast<T>(in.right[at + i]);
    }
    ProcessData d{};
    d.processMode = kOffline;
    d.symbolicSampleSize = setup.symbolicSampleSize;
    d.numSamples = static_cast<int32>(n);
    d.numInputs = d.numOutputs = 1;
    d.inputs = &inBus;
    d.outputs = &outBus;
    if (session.Process(d) != kResultOk) {
      error = "the plug-in failed a block";
      return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
      out->left[at + i] = outL[i];
      out->right[at + i] = outR[i];
    }
  }
  return true;
}

// What the reference file holds: the input, then the 64-bit outputs of routings 0 to 15, then
// the 32-bit ones (as floats).
struct Reference {
  std::uint32_t rate = 0;
  Stereo input;
  Stereo out64[kRoutings];
  Stereo out32[kRoutings];
};

inline bool Write(const std::string& path, const Reference& r) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const auto frames = static_cast<std::uint32_t>(r.input.left.size());
  bool ok = std::fwrite(kMagic, 1, sizeof kMagic, f) == sizeof kMagic &&
            std::fwrite(&r.rate, sizeof r.rate, 1, f) == 1 &&
            std::fwrite(&frames, sizeof frames, 1, f) == 1;
  auto put64 = [&](const std::vector<double>& v) {
    ok = ok && std::fwrite(v.data(), sizeof(double), v.size(), f) == v.size();
  };
  auto put32 = [&](const std::vector<double>& v) {
    const std::vector<float> narrow(v.begin(), v.end());
    ok = ok && std::fwrite(narrow.data(), sizeof(float), narrow.size(), f) == narrow.size();
  };
  put64(r.input.left);
  put64(r.input.right);
  for (const Stereo& s : r.out64) put64(s.left), put64(s.right);
  for (const Stereo& s : r.out32) put32(s.left), put32(s.right);
  return std::fclose(f) == 0 && ok;
}

inline bool Read(const std::string& path, Reference* r) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char magic[sizeof kMagic] = {};
  std::uint32_t frames = 0;
  bool ok = std::fread(magic, 1, sizeof magic, f) == sizeof magic &&
            std::memcmp(magic, kMagic, sizeof magic) == 0 &&
            std::fread(&r->rate, sizeof r->rate, 1, f) == 1 &&
            std::fread(&frames, sizeof frames, 1, f) == 1;
  auto get64 = [&](std::vector<double>& v) {
    v.assign(frames, 0.0);
    ok = ok && std::fread(v.data(), sizeof(double), frames, f) == frames;
  };
  auto get32 = [&](std::vector<double>& v) {
    std::vector<float> narrow(frames);
    ok = ok && std::fread(narrow.data(), sizeof(float), frames, f) == frames;
    v.assign(narrow.begin(), narrow.end());
  };
  get64(r->input.left);
  get64(r->input.right);
  for (Stereo& s : r->out64) get64(s.left), get64(s.right);
  for (Stereo& s : r->out32) get32(s.left), get32(s.right);
  ok = ok && std::fgetc(f) == EOF;
  std::fclose(f);
  return ok;
}

}  // namespace modref
