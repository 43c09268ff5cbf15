#pragma once

// The LV2 side of the tests: the installed bundle found through LV2_PATH with lilv, one instance
// with every port connected, and the plug-in's settings in either format's terms.
#include <lilv/lilv.h>

#include <array>
#include <string>
#include <vector>

#include "../host/Vst3Rig.h"
#include "host/lv2/Lv2Ports.h"

namespace lv2rig {

using Audio = rig::Audio<float>;

// Real parameter values as a port carries them, and the bypass.
struct Settings {
  std::array<float, ParamCount> values{};
  bool bypass = false;
};
Settings DefaultSettings();

struct World {
  LilvWorld* world = nullptr;
  const LilvPlugin* plugin = nullptr;  // null when LV2_PATH does not lead to the bundle
  World();
  ~World();
  LilvNode* Uri(const char* uri) const { return lilv_new_uri(world, uri); }
};
World& SharedWorld();

class Instance {
public:
  explicit Instance(double rate = 48000.0);
  ~Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  float& Control(uint32_t port) { return mControls[port]; }
  void Apply(const Settings& settings);
  void Reactivate();  // deactivate, then activate again
  // Runs frames [offset, offset + n) of `in` into `out`.
  void Run(const Audio& in, Audio& out, int offset, int n);

private:
  LilvInstance* mInstance = nullptr;
  std::array<float, lv2host::kPortCount> mControls{};
};

// The whole signal in blocks of `block` frames, through either format.
Audio ProcessLv2(const Settings& settings, const Audio& in, int block);
Audio ProcessVst3(const Settings& settings, const Audio& in, int block);
// The 140-byte VST3 state carrying the same real values (each port float widened).
std::vector<uint8_t> Vst3State(const Settings& settings);

// The standard test signal, written by make-test-signal and read back as 32-bit floats.
const Audio& TestSignal();
Audio ReadAudio(const std::string& path, int* rate = nullptr);
bool WriteFloatWav(const std::string& path, const Audio& audio, int rate);

}  // namespace lv2rig
