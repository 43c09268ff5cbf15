/*
 * Drives the plug-in in both formats with the same settings and audio, so that tests can compare
 * the results sample for sample. The LV2 side loads the bundle once into a shared lilv world, and
 * each instance connects all ports to its own floats before activating; a run then points the
 * audio ports at the caller's buffers. The VST3 side receives the same values as a state blob
 * before it is activated. The test signal comes from an external program through a temporary file
 * and is cached for the process.
 */
#include "Lv2Rig.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace lv2rig {

Settings DefaultSettings() {
  Settings s;
  for (int i = 0; i < ParamCount; ++i)
    s.values[i] = static_cast<float>(kParameterTable[i].defaultValue);
  return s;
}

World::World() : world(lilv_world_new()) {
  lilv_world_load_all(world);
  LilvNode* uri = Uri(lv2host::kPluginUri.c_str());
  // The plug-in is borrowed from the world and lives as long as it does, so the destructor frees
  // only the world.
  plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
  lilv_node_free(uri);
}

World::~World() {
  lilv_world_free(world);
}

World& SharedWorld() {
  static World world;
  // Checked on every call: the world is built once, and a missing bundle makes each later use
  // throw as well.
  if (!world.plugin) throw std::runtime_error("the LV2 bundle is not on LV2_PATH");
  return world;
}

Instance::Instance(double rate) {
  const LilvPlugin* plugin = SharedWorld().plugin;
  mInstance = lilv_plugin_instantiate(plugin, rate, nullptr);
  if (!mInstance) throw std::runtime_error("instantiate failed");
  // Every control port starts at its default, as a host starts it.
  std::vector<float> defaults(lv2host::kPortCount, 0.0f);
  lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());
  for (uint32_t p = 0; p < lv2host::kPortCount; ++p) {
    // lilv reports NaN for a port without a default, such as an audio port; those start at 0.
    mControls[p] = std::isnan(defaults[p]) ? 0.0f : defaults[p];
    // Audio ports get a single float here as a placeholder, which is why Run must reconnect them
    // before any processing. The plug-in keeps these addresses, so the array may not move while
    // the instance lives.
    lilv_instance_connect_port(mInstance, p, &mControls[p]);
  }
  lilv_instance_activate(mInstance);
}

Instance::~Instance() {
  lilv_instance_deactivate(mInstance);
  lilv_instance_free(mInstance);
}

void Instance::Reactivate() {
  lilv_instance_deactivate(mInstance);
  lilv_instance_activate(mInstance);
}

void Instance::Apply(const Settings& settings) {
  // Only memory is written here; the plug-in sees the values at its next run.
  for (int i = 0; i < ParamCount; ++i) mControls[lv2host::PortForParam(i)] = settings.values[i];
  mControls[lv2host::kPortEnabled] = settings.bypass ? 0.0f : 1.0f;
}

void Instance::Run(const Audio& in, Audio& out, int offset, int n) {
  for (int c = 0; c < 2; ++c) {
    // Hosts may hand the same buffer in and out; the inputs are only read.
    lilv_instance_connect_port(mInstance, lv2host::kPortAudioIn[c],
                               const_cast<float*>(in.ch[c].data()) + offset);
    lilv_instance_connect_port(mInstance, lv2host::kPortAudioOut[c], out.ch[c].data() + offset);
  }
  lilv_instance_run(mInstance, static_cast<uint32_t>(n));
}

Audio ProcessLv2(const Settings& settings, const Audio& in, int block) {
  Instance inst;
  inst.Apply(settings);
  Audio out(in.frames());
  // The last block is cut to what is left: 48000 frames in blocks of 512 end with one of 384. The
  // block must be positive or the loop would not advance.
  for (int offset = 0; offset < in.frames(); offset += block)
    inst.Run(in, out, offset, std::min(block, in.frames() - offset));
  return out;
}

std::vector<uint8_t> Vst3State(const Settings& settings) {
  std::vector<uint8_t> state(8 * ParamCount + 4, 0);
  for (int i = 0; i < ParamCount; ++i)
    rig::SetStateValue(state, i, static_cast<double>(settings.values[i]));
  // The bypass takes the four bytes after the values, from byte 136 on. Setting the first one
  // alone makes a little-endian 1.
  state[8 * ParamCount] = settings.bypass ? 1 : 0;
  return state;
}

Audio ProcessVst3(const Settings& settings, const Audio& in, int block) {
  rig::Instance inst;
  // Non-fatal checks, because gtest's ASSERT macros cannot be used in a function that returns a
  // value.
  EXPECT_EQ(inst.Setup(32, 48000.0, block), vst3::kResultOk);
  vst3client::MemoryStream state(Vst3State(settings));
  EXPECT_EQ(inst.component().setState(&state), vst3::kResultOk);
  EXPECT_EQ(inst.component().setActive(1), vst3::kResultOk);
  EXPECT_EQ(inst.processor().setProcessing(1), vst3::kResultOk);
  Audio src = in;  // the VST3 buffers are not const
  Audio out(in.frames());
  for (int offset = 0; offset < in.frames(); offset += block)
    EXPECT_EQ(rig::Process<float>(inst.processor(), &src, &out, offset,
                                  std::min(block, in.frames() - offset)),
              vst3::kResultOk);
  inst.processor().setProcessing(0);
  inst.component().setActive(0);
  return out;
}

Audio ReadAudio(const std::string& path, int* rate) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) throw std::runtime_error("cannot read " + path);
  if (info.channels != 2) {
    sf_close(file);
    throw std::runtime_error(path + " is not stereo");
  }
  std::vector<float> frames(2 * static_cast<size_t>(info.frames));
  const sf_count_t got = sf_readf_float(file, frames.data(), info.frames);
  sf_close(file);
  // Sized by the frames actually read, so a short read gives a shorter signal rather than trailing
  // silence.
  Audio audio(static_cast<int>(got));
  for (sf_count_t i = 0; i < got; ++i)
    for (int c = 0; c < 2; ++c)
      audio.ch[c][static_cast<size_t>(i)] = frames[2 * static_cast<size_t>(i) + c];
  if (rate) *rate = info.samplerate;
  return audio;
}

bool WriteFloatWav(const std::string& path, const Audio& audio, int rate) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) return false;
  std::vector<float> frames(2 * static_cast<size_t>(audio.frames()));
  for (int i = 0; i < audio.frames(); ++i)
    for (int c = 0; c < 2; ++c)
      frames[2 * static_cast<size_t>(i) + c] = audio.ch[c][static_cast<size_t>(i)];
  const bool ok = sf_writef_float(file, frames.data(), audio.frames()) == audio.frames();
  // The close comes first in the condition so that it happens even after a short write.
  return sf_close(file) == 0 && ok;
}

const Audio& TestSignal() {
  static const Audio signal = [] {
    const std::string path =
        std::string(ORTEL_TEST_DIR) + "/test-signal-" + std::to_string(getpid()) + ".wav";
    const std::string command =
        std::string("'") + ORTEL_MAKE_TEST_SIGNAL + "' '" + path + "' > /dev/null";
    // A throw leaves the static uninitialised, so the next call tries again.
    if (std::system(command.c_str()) != 0) throw std::runtime_error("make-test-signal failed");
    Audio audio = ReadAudio(path);
    std::remove(path.c_str());
    return audio;
  }();
  return signal;
}

}  // namespace lv2rig
