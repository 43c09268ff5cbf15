// The CLAP module as a host sees it, through our own small host: what it declares, its texts and
// state against the VST3 build's, its lifecycle, and its output against the VST3 module's sample
// for sample.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "ClapRig.h"
#include "host/vst3/Vst3Strings.h"
#include "plugin/ParameterTable.h"
#include "tests/host/ModuleReference.h"

namespace {

using claprig::Audio;
using claprig::InputEvents;
using claprig::Instance;
using claprig::OutputEvents;

constexpr int kBlock = 512;

TEST(ClapModule, EntryFactoryAndDescriptor) {
  const claprig::Module& m = claprig::SharedModule();
  EXPECT_EQ(m.entry->clap_version.major, 1u);
  EXPECT_EQ(m.entry->get_factory("clap.plugin-invalidation-factory/draft0"), nullptr);
  const clap::plugin_factory* f = m.factory;
  ASSERT_EQ(f->get_plugin_count(f), 1u);
  EXPECT_EQ(f->get_plugin_descriptor(f, 1), nullptr);
  const clap::plugin_descriptor* d = f->get_plugin_descriptor(f, 0);
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->id, "com.veltrane.ortelstereocompressor");
  EXPECT_STREQ(d->name, "OrtelStereoCompressor");
  EXPECT_STREQ(d->vendor, "Veltrane");
  EXPECT_STREQ(d->version_text, ORTEL_PROJECT_VERSION);
  std::vector<std::string> features;
  for (const char* const* feature = d->features; *feature; ++feature) features.push_back(*feature);
  EXPECT_EQ(features, (std::vector<std::string>{"audio-effect", "compressor", "stereo"}));

  claprig::Host host;
  EXPECT_EQ(f->create_plugin(f, host.Get(), "com.veltrane.other"), nullptr);
  EXPECT_EQ(f->create_plugin(f, host.Get(), nullptr), nullptr);
  EXPECT_EQ(f->create_plugin(f, nullptr, d->id), nullptr);
}

TEST(ClapModule, OffersItsExtensionsAndNoOthers) {
  claprig::Host host;
  Instance inst(host);
  for (const char* id : {"clap.audio-ports", "clap.params", "clap.state", "clap.latency",
                         "clap.tail", "clap.gui", "clap.preset-load/2", "clap.preset-load.draft/2"})
    EXPECT_NE(inst.plugin->get_extension(inst.plugin, id), nullptr) << id;
  for (const char* id : {"clap.note-ports", "clap.audio-ports-config", "clap.render", "", "x"})
    EXPECT_EQ(inst.plugin->get_extension(inst.plugin, id), nullptr) << id;
  ASSERT_TRUE(inst.Activate());
  EXPECT_EQ(inst.Ext<clap::plugin_latency>(clap::kExtLatency)->get(inst.plugin), 0u);
  EXPECT_EQ(inst.Ext<clap::plugin_tail>(clap::kExtTail)->get(inst.plugin), 0u);
}

TEST(ClapModule, OneStereoPortEachWayIn32And64Bits) {
  claprig::Host host;
  Instance inst(host);
  const auto* ports = inst.Ext<clap::plugin_audio_ports>(clap::kExtAudioPorts);
  for (bool input : {true, false}) {
    SCOPED_TRACE(input ? "input" : "output");
    ASSERT_EQ(ports->count(inst.plugin, input), 1u);
    clap::audio_port_info info{};
    ASSERT_TRUE(ports->get(inst.plugin, 0, input, &info));
    EXPECT_EQ(info.port_id, 0u);
    EXPECT_STREQ(info.name, input ? "Main Input" : "Output");
    EXPECT_EQ(info.channel_count, 2u);
    EXPECT_STREQ(info.port_type, "stereo");
    EXPECT_EQ(info.flags, clap::kAudioPortIsMain | clap::kAudioPortSupports64Bits |
                              clap::kAudioPortRequiresCommonSampleSize);
    EXPECT_EQ(info.in_place_pair, clap::kInvalidId);
    EXPECT_FALSE(ports->get(inst.plugin, 1, input, &info));
  }
}

TEST(ClapParams, FollowTheParameterTableWithTheBypassLast) {
  claprig::Host host;
  Instance inst(host);
  const clap::plugin_params& params = inst.Params();
  ASSERT_EQ(params.count(inst.plugin), static_cast<std::uint32_t>(ParamCount + 1));
  for (int i = 0; i < ParamCount; ++i) {
    const ParameterDefinition& def = kParameterTable[i];
    SCOPED_TRACE(def.name);
    clap::param_info info{};
    ASSERT_TRUE(params.get_info(inst.plugin, static_cast<std::uint32_t>(i), &info));
    EXPECT_EQ(info.param_id, static_cast<clap::id>(i));  // stable ids: the table's index
    EXPECT_STREQ(info.name, def.name);
    EXPECT_STREQ(info.module, "");
    EXPECT_EQ(info.min_value, def.minValue);
    EXPECT_EQ(info.max_value, def.maxValue);
    EXPECT_EQ(info.default_value, def.defaultValue);
    EXPECT_EQ(info.flags, clap::kParamIsAutomatable | (def.isSwitch ? clap::kParamIsStepped : 0u));
    EXPECT_EQ(inst.Value(info.param_id), def.defaultValue);
  }
  clap::param_info bypass{};
  ASSERT_TRUE(params.get_info(inst.plugin, ParamCount, &bypass));
  EXPECT_EQ(bypass.param_id, claprig::kBypass);
  EXPECT_STREQ(bypass.name, "Bypass");
  EXPECT_EQ(bypass.flags, clap::kParamIsAutomatable | clap::kParamIsStepped | clap::kParamIsBypass);
  EXPECT_EQ(bypass.min_value, 0.0);
  EXPECT_EQ(bypass.max_value, 1.0);
  EXPECT_EQ(bypass.default_value, 0.0);
  EXPECT_EQ(inst.Value(claprig::kBypass), 0.0);

  clap::param_info none{};
  EXPECT_FALSE(params.get_info(inst.plugin, ParamCount + 1, &none));
  double v = 0.0;
  EXPECT_FALSE(params.get_value(inst.plugin, ParamCount, &v));
  EXPECT_FALSE(params.get_value(inst.plugin, 1886548852, &v));  // the VST3 build's preset list
}

// The VST3 module's text for the same real value.
std::string Vst3Text(rig::Instance& vst3, vst3::ParamID id, double plain) {
  vst3::String128 s{};
  const double n = vst3.controller().plainParamToNormalized(id, plain);
  if (vst3.controller().getParamStringByValue(id, n, s) != vst3::kResultOk) return "(none)";
  return vst3host::Utf16ToUtf8(s, 128);
}

TEST(ClapParams, TextsAreTheVst3BuildsAndReadBackAsTheirValues) {
  claprig::Host host;
  Instance inst(host);
  rig::Instance vst3;
  const clap::plugin_params& params = inst.Params();
  for (std::uint32_t i = 0; i <= ParamCount; ++i) {
    clap::param_info info{};
    ASSERT_TRUE(params.get_info(inst.plugin, i, &info));
    SCOPED_TRACE(info.name);
    const double span = info.max_value - info.min_value;
    for (double at : {0.0, 0.013, 0.25, 0.5, 0.777, 1.0}) {
      const double value = info.min_value + at * span;
      const std::string text = inst.Text(info.param_id, value);
      // A stepped value is its step below (the VST3 build's switches take the nearest).
      const bool stepped = (info.flags & clap::kParamIsStepped) != 0;
      EXPECT_EQ(text, Vst3Text(vst3, info.param_id, stepped ? std::trunc(value) : value)) << value;
      double back = NAN;
      ASSERT_TRUE(params.text_to_value(inst.plugin, info.param_id, text.c_str(), &back)) << text;
      EXPECT_GE(back, info.min_value);
      EXPECT_LE(back, info.max_value);
      EXPECT_EQ(inst.Text(info.param_id, back), text);
    }
  }
  // The switches and the bypass read their words.
  double v = NAN;
  ASSERT_TRUE(params.text_to_value(inst.plugin, ParamLinkChannels, "on", &v));
  EXPECT_EQ(v, 1.0);
  ASSERT_TRUE(params.text_to_value(inst.plugin, claprig::kBypass, "off", &v));
  EXPECT_EQ(v, 0.0);

  EXPECT_EQ(inst.Text(ParamRatioCh1, NAN), "(none)");
  EXPECT_EQ(inst.Text(ParamCount, 1.0), "(none)");
  EXPECT_FALSE(params.text_to_value(inst.plugin, ParamThresholdCh1, "loud", &v));
  EXPECT_FALSE(params.text_to_value(inst.plugin, ParamThresholdCh1, nullptr, &v));
  EXPECT_FALSE(params.text_to_value(inst.plugin, ParamCount, "1", &v));
  // A short buffer gets what fits, terminated; no room at all is refused.
  char small[4];
  ASSERT_TRUE(params.value_to_text(inst.plugin, ParamThresholdCh1, -12.5, small, sizeof small));
  EXPECT_EQ(std::string(small), inst.Text(ParamThresholdCh1, -12.5).substr(0, 3));
  EXPECT_FALSE(params.value_to_text(inst.plugin, ParamThresholdCh1, -12.5, small, 0));
}

// Values a flush sets (before activation), in the plug-in's units.
TEST(ClapParams, FlushAppliesPlainValuesClampedAndIgnoresNaNAndStrangers) {
  claprig::Host host;
  Instance inst(host);
  InputEvents in;
  in.Value(ParamThresholdCh1, -17.25);
  in.Value(ParamThresholdCh1, -23.5);  // the last one counts
  in.Value(ParamRatioCh2, 1000.0);     // beyond the maximum
  in.Value(ParamAttackCh1, NAN);
  in.Value(ParamEnableCh2, 0.0);
  in.Value(ParamLinkChannels, 0.7);  // a stepped value between the steps: the one below
  in.Value(claprig::kBypass, 1.0);
  in.Value(99, 1.0);
  clap::event_param_gesture gesture{};
  gesture.header = {sizeof gesture, 0, clap::kCoreEventSpaceId, clap::kEventParamGestureBegin, 0};
  gesture.param_id = ParamDryWet;
  in.Add(gesture.header);
  OutputEvents out;
  inst.Flush(&in, &out);
  EXPECT_EQ(inst.Value(ParamThresholdCh1), -23.5);
  EXPECT_EQ(inst.Value(ParamRatioCh2), 100.0);
  EXPECT_EQ(inst.Value(ParamAttackCh1), 10.0);
  EXPECT_EQ(inst.Value(ParamEnableCh2), 0.0);
  EXPECT_EQ(inst.Value(ParamLinkChannels), 0.0);
  EXPECT_EQ(inst.Value(claprig::kBypass), 1.0);
  EXPECT_TRUE(out.Take().empty());  // the host's own changes are not echoed
}

// A stepped value is cast to its step, as CLAP defines it: everything below 1 is off, in the
// texts, in events, in the bypass and in a state.
TEST(ClapParams, SteppedValuesTruncateToTheStepBelow) {
  claprig::Host host;
  Instance inst(host);
  const struct {
    double value;
    double step;
  } cases[] = {{0.0, 0.0}, {0.3, 0.0}, {0.5, 0.0}, {0.7, 0.0}, {0.999, 0.0}, {1.0, 1.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const char* text = c.step == 1.0 ? "on" : "off";
    EXPECT_EQ(inst.Text(ParamLinkChannels, c.value), text);
    EXPECT_EQ(inst.Text(claprig::kBypass, c.value), text);
    InputEvents in;
    in.Value(ParamMiddleSide, 1.0 - c.value);  // a change every time
    in.Value(ParamMiddleSide, c.value);
    in.Value(claprig::kBypass, c.value);
    inst.Flush(&in);
    EXPECT_EQ(inst.Value(ParamMiddleSide), c.step);
    EXPECT_EQ(inst.Value(claprig::kBypass), c.step);

    std::vector<std::uint8_t> state = modref::StateFor(0);
    rig::SetStateValue(state, ParamEnableCh1, c.value);
    ASSERT_TRUE(inst.Load(state));
    EXPECT_EQ(inst.Value(ParamEnableCh1), c.step);
    EXPECT_EQ(inst.Save()[8 * ParamEnableCh1 + 7], c.step == 1.0 ? 0x3F : 0x00);
  }

  // In a block: a bypass of 0.999 still processes.
  ASSERT_TRUE(inst.Load(modref::StateFor(12)));
  ASSERT_TRUE(inst.Activate());
  ASSERT_TRUE(inst.Start());
  Audio<float> in = rig::TestSignal<float>(2 * kBlock), out(2 * kBlock);
  InputEvents almost;
  almost.Value(claprig::kBypass, 0.999);
  ASSERT_EQ(claprig::Process(inst, &in, &out, 0, kBlock, &almost), clap::kProcessContinue);
  EXPECT_EQ(inst.Value(claprig::kBypass), 0.0);
  EXPECT_NE(out.ch[0][kBlock - 1], in.ch[0][kBlock - 1]);
}

// Texts of the plain value the host gives, as the editor shows it, not of a round trip through
// the normalised value; a zero after rounding has no sign, in the VST3 build's texts too.
TEST(ClapParams, TextsAreThePlainValuesBothWays) {
  claprig::Host host;
  Instance inst(host);
  rig::Instance vst3;
  const struct {
    clap::id id;
    double value;
    const char* text;
  } cases[] = {{ParamAttackCh1, 5.95, "6.0"},     {ParamAttackCh2, 5.95, "6.0"},
               {ParamReleaseCh1, 15.85, "15.8"},  {ParamReleaseCh2, 15.85, "15.8"},
               {ParamSoftnessCh1, -0.04, "0.0"},  {ParamSoftnessCh2, -0.0, "0.0"},
               {ParamThresholdCh1, -0.04, "0.0"}, {ParamSoftnessCh1, -0.06, "-0.1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " at " + std::to_string(c.value));
    EXPECT_EQ(inst.Text(c.id, c.value), c.text);
  }
  EXPECT_EQ(Vst3Text(vst3, ParamSoftnessCh1, -0.04), "0.0");

  // What is typed is the value, as exactly as it reads; a stepped one its step below.
  const struct {
    clap::id id;
    const char* text;
    double value;
  } typed[] = {{ParamAttackCh1, "5.95", 5.95},  {ParamReleaseCh2, "15.85", 15.85},
               {ParamRatioCh1, "13.6", 13.6},   {ParamThresholdCh1, "-100", -40.0},
               {ParamLinkChannels, "0.7", 0.0}, {ParamLinkChannels, "on", 1.0},
               {ParamMiddleSide, "1.5", 1.0}};
  for (const auto& t : typed) {
    SCOPED_TRACE(t.text);
    double v = NAN;
    ASSERT_TRUE(inst.Params().text_to_value(inst.plugin, t.id, t.text, &v));
    EXPECT_EQ(v, t.value);
  }
}

// ---- state

std::vector<std::uint8_t> SomeState() {
  std::vector<std::uint8_t> s = modref::StateFor(11);
  s[136] = 1;  // bypassed
  return s;
}

TEST(ClapState, SavesTheVst3BuildsBytesAndLoadsThem) {
  claprig::Host host;
  Instance inst(host);
  rig::Instance vst3;
  // Defaults: the same 140 bytes as the VST3 build's.
  EXPECT_EQ(inst.Save(), vst3.SaveState());

  const std::vector<std::uint8_t> state = SomeState();
  ASSERT_TRUE(inst.Load(state));
  EXPECT_EQ(inst.Save(), state);
  EXPECT_EQ(inst.Value(claprig::kBypass), 1.0);
  EXPECT_EQ(inst.Value(ParamThresholdCh2), -30.0);
  ASSERT_EQ(vst3.LoadState(inst.Save()), vst3::kResultOk);
  EXPECT_EQ(vst3.SaveState(), state);

  // A stream that takes a few bytes a write, and one that gives a few a read.
  claprig::OutStream out;
  out.chunk = 3;
  ASSERT_TRUE(inst.State().save(inst.plugin, &out.stream));
  EXPECT_EQ(out.bytes, state);
  Instance other(host);
  claprig::InStream in(state);
  in.chunk = 5;
  ASSERT_TRUE(other.State().load(other.plugin, &in.stream));
  EXPECT_EQ(other.Save(), state);

  // Bytes after the state are left in the stream.
  std::vector<std::uint8_t> longer = vst3.SaveState();
  rig::SetStateValue(longer, ParamThresholdCh1, -7.5);
  const std::vector<std::uint8_t> expected = longer;
  longer.resize(150, 0xEE);
  claprig::InStream tail(longer);
  ASSERT_TRUE(other.State().load(other.plugin, &tail.stream));
  EXPECT_EQ(tail.pos, 140u);
  EXPECT_EQ(other.Save(), expected);
}

TEST(ClapState, AStreamThatFailsOrEndsEarlyChangesNothing) {
  claprig::Host host;
  Instance inst(host);
  ASSERT_TRUE(inst.Load(SomeState()));
  const std::vector<std::uint8_t> before = inst.Save();
  std::vector<std::uint8_t> changed = modref::StateFor(2);

  struct Case {
    const char* name;
    std::size_t length;
    std::size_t failAt;
  };
  for (const Case& c : {Case{"empty", 0, SIZE_MAX}, Case{"one value short", 132, SIZE_MAX},
                        Case{"bypass missing", 136, SIZE_MAX},
                        Case{"one byte short", 139, SIZE_MAX}, Case{"fails in the values", 140, 64},
                        Case{"fails at the bypass", 140, 137}, Case{"fails at once", 140, 0}}) {
    SCOPED_TRACE(c.name);
    claprig::InStream in(std::vector<std::uint8_t>(changed.begin(), changed.begin() + c.length));
    in.failAt = c.failAt;
    in.chunk = 16;
    EXPECT_FALSE(inst.State().load(inst.plugin, &in.stream));
    EXPECT_EQ(inst.Save(), before);
  }
  // A stream that refuses to take the state is a failed save.
  claprig::OutStream full;
  full.chunk = 0;
  EXPECT_FALSE(inst.State().save(inst.plugin, &full.stream));
}

TEST(ClapState, AValueThatIsNotFiniteRefusesTheWholeState) {
  claprig::Host host;
  Instance inst(host);
  ASSERT_TRUE(inst.Load(SomeState()));
  const std::vector<std::uint8_t> before = inst.Save();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    int slot;  // -1: every slot
    double value;
  } cases[] = {{ParamThresholdCh1, nan}, {ParamDryWet, inf}, {0, -inf}, {-1, nan}};
  for (const auto& c : cases) {
    std::vector<std::uint8_t> state = modref::StateFor(2);
    for (int i = 0; i < ParamCount; ++i)
      if (c.slot < 0 || i == c.slot) rig::SetStateValue(state, i, c.value);
    EXPECT_FALSE(inst.Load(state)) << c.slot << " " << c.value;
    EXPECT_EQ(inst.Save(), before) << c.slot << " " << c.value;
  }
}

// ---- lifecycle

TEST(ClapLifecycle, ActivateStartStopDeactivateCyclesKeepWorking) {
  claprig::Host host;
  Instance inst(host);
  Audio<float> in = rig::TestSignal<float>(kBlock), out(kBlock, 9.0f);
  // Not active: no processing start, silence and an error from a stray process call.
  EXPECT_FALSE(inst.Start());
  EXPECT_EQ(claprig::Process(inst, &in, &out, 0, kBlock), clap::kProcessError);
  EXPECT_EQ(out.ch, Audio<float>(kBlock).ch);
  // Rates the graph cannot run at.
  EXPECT_FALSE(inst.Activate(0.0));
  EXPECT_FALSE(inst.Activate(std::numeric_limits<double>::quiet_NaN()));

  std::vector<std::vector<float>> first;
  for (int cycle = 0; cycle < 3; ++cycle) {
    SCOPED_TRACE(cycle);
    ASSERT_TRUE(inst.Activate(cycle == 1 ? 96000.0 : 48000.0, 4 * kBlock));
    EXPECT_FALSE(inst.plugin->activate(inst.plugin, 48000.0, 1, kBlock));  // already active
    for (int run = 0; run < 2; ++run) {
      ASSERT_TRUE(inst.Start());
      ASSERT_EQ(claprig::Process(inst, &in, &out, 0, kBlock), clap::kProcessContinue);
      for (const auto& ch : out.ch)
        for (float v : ch) ASSERT_TRUE(std::isfinite(v));
      inst.Stop();
    }
    inst.Deactivate();
  }
  // Blocks longer than the host announced still run, cut into pieces.
  ASSERT_TRUE(inst.Activate(48000.0, 64));
  ASSERT_TRUE(inst.Start());
  EXPECT_EQ(claprig::Process(inst, &in, &out, 0, kBlock), clap::kProcessContinue);
  // No audio ports at all, and no frames: nothing to write, no failure.
  EXPECT_EQ(claprig::Process<float>(inst, nullptr, nullptr, 0, 0), clap::kProcessContinue);
  EXPECT_EQ(claprig::Process<float>(inst, nullptr, &out, 0, kBlock), clap::kProcessContinue);
}

// Debug builds tell the host's log of each kind of misuse once, as host misbehaviour; release
// builds say nothing. Either way every call is served as safely as ever.
TEST(ClapLifecycle, MisuseIsLoggedInDebugBuildsOnly) {
  claprig::Host host;
  host.offerLog = host.offerThreadCheck = true;
  Audio<float> in = rig::TestSignal<float>(kBlock), out(kBlock);
  {
    Instance inst(host);
    ASSERT_TRUE(inst.Activate());
    // Twice each: reported once.
    for (int k = 0; k < 2; ++k) {
      host.onAudioThread = true;
      EXPECT_EQ(claprig::Process(inst, &in, &out, 0, kBlock), clap::kProcessContinue);
      ASSERT_TRUE(inst.Start());
      inst.Flush(nullptr);
      inst.Stop();
      host.onAudioThread = false;
      inst.plugin->reset(inst.plugin);  // a main-thread reset
      EXPECT_EQ(inst.Save().size(), 140u);
    }
    host.onAudioThread = true;
    inst.Deactivate();
    host.onAudioThread = false;
    inst.plugin->reset(inst.plugin);
    ASSERT_TRUE(inst.Activate());
    inst.active = false;  // destroyed while active
  }
  // Nothing to report from a host that keeps the rules.
  const std::vector<std::string> reported = std::exchange(host.hostMisbehaving, {});
  {
    Instance inst(host);
    ASSERT_TRUE(inst.Activate());
    host.onAudioThread = true;
    ASSERT_TRUE(inst.Start());
    EXPECT_EQ(claprig::Process(inst, &in, &out, 0, kBlock), clap::kProcessContinue);
    inst.Stop();
    inst.plugin->reset(inst.plugin);
    inst.Flush(nullptr);
    host.onAudioThread = false;
    inst.Deactivate();
    EXPECT_EQ(inst.Save().size(), 140u);
  }
  EXPECT_TRUE(host.hostMisbehaving.empty());
  EXPECT_EQ(host.otherLogs, 0);
#ifdef NDEBUG
  EXPECT_TRUE(reported.empty());
#else
  EXPECT_EQ(reported, (std::vector<std::string>{
                          "process without start_processing (served all the same)",
                          "params.flush while processing (applied all the same; process reports "
                          "the changes)",
                          "reset called outside the audio thread",
                          "deactivate called outside the main thread",
                          "reset while not active (nothing to clear)",
                          "destroy while active (deactivated first)",
                      }));
#endif
}

// ---- processing against the VST3 module

// The standard settings of the routing by state, then every block some of the continuous
// parameters automated with several points, of which only the last counts.
struct Automation {
  vst3::ParamID id;
  double normalized[3];
};
std::vector<Automation> AutomationFor(int block) {
  const double t = block * 0.061;
  auto wave = [&](double phase) { return 0.5 + 0.45 * std::sin(t + phase); };
  std::vector<Automation> a = {{ParamThresholdCh1, {wave(0.3), wave(1.0), wave(2.0)}},
                               {ParamRatioCh2, {0.9, 0.1, wave(0.5)}},
                               {ParamDryWet, {wave(2.5), 0.0, wave(1.7)}}};
  if (block % 7 == 3) a.push_back({ParamAttackCh1, {0.2, 0.9, wave(3.0)}});
  if (block % 11 == 5) a.push_back({ParamMakeupGainCh2, {1.0, 0.4, wave(4.0)}});
  return a;
}

template <class T>
Audio<T> RunVst3(int routing, const Audio<T>& signal) {
  rig::Instance vst3;
  EXPECT_EQ(vst3.Setup(sizeof(T) * 8, 48000.0, kBlock), vst3::kResultOk);
  EXPECT_EQ(vst3.LoadState(modref::StateFor(routing)), vst3::kResultOk);
  EXPECT_EQ(vst3.component().setActive(1), vst3::kResultOk);
  EXPECT_EQ(vst3.processor().setProcessing(1), vst3::kResultOk);
  Audio<T> in = signal, out(signal.frames());
  for (int offset = 0, block = 0; offset < signal.frames(); offset += kBlock, ++block) {
    vst3client::ParameterChanges changes;
    for (const Automation& a : AutomationFor(block)) {
      vst3client::ParamValueQueue& q = changes.Add(a.id);
      for (int k = 0; k < 3; ++k) q.AddPoint(k * 100, a.normalized[k]);
    }
    EXPECT_EQ(rig::Process<T>(vst3.processor(), &in, &out, offset,
                              std::min(kBlock, signal.frames() - offset), &changes),
              vst3::kResultOk);
  }
  vst3.processor().setProcessing(0);
  vst3.component().setActive(0);
  return out;
}

template <class T>
Audio<T> RunClap(int routing, const Audio<T>& signal) {
  rig::Instance plain;  // converts the automation's positions into real values
  claprig::Host host;
  Instance inst(host);
  EXPECT_TRUE(inst.Load(modref::StateFor(routing)));
  EXPECT_TRUE(inst.Activate(48000.0, kBlock));
  EXPECT_TRUE(inst.Start());
  Audio<T> in = signal, out(signal.frames());
  for (int offset = 0, block = 0; offset < signal.frames(); offset += kBlock, ++block) {
    InputEvents events;
    // In time order, as hosts give them.
    for (int k = 0; k < 3; ++k)
      for (const Automation& a : AutomationFor(block))
        events.Value(a.id, plain.controller().normalizedParamToPlain(a.id, a.normalized[k]),
                     static_cast<std::uint32_t>(k * 100));
    EXPECT_EQ(claprig::Process<T>(inst, &in, &out, offset,
                                  std::min(kBlock, signal.frames() - offset), &events),
              clap::kProcessContinue);
  }
  return out;
}

TEST(ClapProcessing, EqualsTheVst3ModuleSampleForSampleInAll16RoutingsWithAutomation) {
  const Audio<float> signal = rig::TestSignal<float>(48000);
  for (int routing = 0; routing < modref::kRoutings; ++routing) {
    SCOPED_TRACE("routing " + std::to_string(routing));
    const Audio<float> clapOut = RunClap(routing, signal);
    ASSERT_EQ(clapOut.ch, RunVst3(routing, signal).ch);
    // With a channel compressing, the automated settings change the output.
    if (routing & 0b1100) {
      EXPECT_NE(clapOut.ch, signal.ch);
    }
  }
}

TEST(ClapProcessing, SixtyFourBitPortsEqualTheVst3ModulesSixtyFourBitOutput) {
  const Audio<double> signal = rig::TestSignal<double>(24000);
  for (int routing : {0, 7, 13}) {
    SCOPED_TRACE("routing " + std::to_string(routing));
    EXPECT_EQ(RunClap(routing, signal).ch, RunVst3(routing, signal).ch);
  }
}

TEST(ClapProcessing, BypassPassesTheInputThroughFromTheBlockItIsSetIn) {
  claprig::Host host;
  Instance inst(host);
  ASSERT_TRUE(inst.Load(modref::StateFor(12)));  // both channels compressing
  ASSERT_TRUE(inst.Activate());
  ASSERT_TRUE(inst.Start());
  Audio<float> in = rig::TestSignal<float>(4 * kBlock), out(4 * kBlock);
  ASSERT_EQ(claprig::Process(inst, &in, &out, 0, kBlock), clap::kProcessContinue);
  EXPECT_NE(out.ch[0][kBlock - 1], in.ch[0][kBlock - 1]);
  InputEvents on;
  on.Value(claprig::kBypass, 1.0, 300);
  ASSERT_EQ(claprig::Process(inst, &in, &out, kBlock, kBlock, &on), clap::kProcessContinue);
  for (int c = 0; c < 2; ++c)
    for (int i = kBlock; i < 2 * kBlock; ++i) ASSERT_EQ(out.ch[c][i], in.ch[c][i]) << i;
  EXPECT_EQ(inst.Value(claprig::kBypass), 1.0);
  InputEvents off;
  off.Value(claprig::kBypass, 0.0);
  ASSERT_EQ(claprig::Process(inst, &in, &out, 2 * kBlock, kBlock, &off), clap::kProcessContinue);
  EXPECT_NE(out.ch[0][3 * kBlock - 1], in.ch[0][3 * kBlock - 1]);
}

// A sine at a level in dBFS, the same on both channels but for its phase.
template <class T>
Audio<T> Sine(int frames, double db) {
  Audio<T> a(frames);
  const double amplitude = std::pow(10.0, db / 20.0);
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < 2; ++c)
      a.ch[c][static_cast<std::size_t>(i)] =
          static_cast<T>(amplitude * std::sin(2.0 * M_PI * 1000.0 * i / 48000.0 + c));
  return a;
}

// After a loud passage has pulled the gain down, reset() makes the next blocks come out as a
// fresh instance's with the same settings, bit for bit, in every kind of routing.
template <class T>
void ExpectResetAsFresh(int routing) {
  InputEvents settings;
  for (clap::id id : {ParamThresholdCh1, ParamThresholdCh2}) settings.Value(id, -40.0);
  for (clap::id id : {ParamRatioCh1, ParamRatioCh2}) settings.Value(id, 20.0);
  const auto start = [&](Instance& inst) {
    ASSERT_TRUE(inst.Load(modref::StateFor(routing)));
    inst.Flush(&settings);
    ASSERT_TRUE(inst.Activate(48000.0, kBlock));
    ASSERT_TRUE(inst.Start());
  };
  claprig::Host host;
  Instance used(host), fresh(host);
  start(used);
  start(fresh);
  Audio<T> loud = Sine<T>(4 * kBlock, 0.0), quiet = Sine<T>(3 * kBlock, -60.0);
  Audio<T> out(4 * kBlock), afterReset(3 * kBlock), expected(3 * kBlock);
  for (int b = 0; b < 4; ++b)
    ASSERT_EQ(claprig::Process(used, &loud, &out, b * kBlock, kBlock), clap::kProcessContinue);
  used.plugin->reset(used.plugin);
  for (int b = 0; b < 3; ++b) {
    ASSERT_EQ(claprig::Process(used, &quiet, &afterReset, b * kBlock, kBlock),
              clap::kProcessContinue);
    ASSERT_EQ(claprig::Process(fresh, &quiet, &expected, b * kBlock, kBlock),
              clap::kProcessContinue);
  }
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < 3 * kBlock; ++i)
      ASSERT_EQ(std::memcmp(&afterReset.ch[c][i], &expected.ch[c][i], sizeof(T)), 0)
          << "channel " << c << ", frame " << i << ": " << afterReset.ch[c][i] << " instead of "
          << expected.ch[c][i];
}

TEST(ClapProcessing, ResetMakesTheNextBlocksAFreshInstancesInEveryRouting) {
  for (int routing = 0; routing < modref::kRoutings; ++routing) {
    SCOPED_TRACE("routing " + std::to_string(routing));
    ExpectResetAsFresh<float>(routing);
  }
  for (int routing : {12, 15}) {
    SCOPED_TRACE("64 bits, routing " + std::to_string(routing));
    ExpectResetAsFresh<double>(routing);
  }
  // Before activation and after deactivation there is nothing to clear.
  claprig::Host host;
  Instance inst(host);
  inst.plugin->reset(inst.plugin);
  ASSERT_TRUE(inst.Activate());
  inst.Deactivate();
  inst.plugin->reset(inst.plugin);
  EXPECT_EQ(inst.Save(), Instance(host).Save());
}

TEST(ClapProcessing, ANaNInTheInputDoesNotOutliveItsBlock) {
  claprig::Host host;
  Instance inst(host);
  ASSERT_TRUE(inst.Load(modref::StateFor(3)));
  ASSERT_TRUE(inst.Activate());
  ASSERT_TRUE(inst.Start());
  Audio<float> in = rig::TestSignal<float>(8 * kBlock), out(8 * kBlock);
  in.ch[0][kBlock + 17] = std::numeric_limits<float>::quiet_NaN();
  in.ch[1][kBlock + 40] = std::numeric_limits<float>::infinity();
  for (int b = 0; b < 8; ++b)
    ASSERT_EQ(claprig::Process(inst, &in, &out, b * kBlock, kBlock), clap::kProcessContinue);
  for (int c = 0; c < 2; ++c)
    for (int i = kBlock + 41; i < 8 * kBlock; ++i) ASSERT_TRUE(std::isfinite(out.ch[c][i])) << i;
  // A NaN value event changes nothing.
  InputEvents nan;
  nan.Value(ParamThresholdCh1, NAN);
  ASSERT_EQ(claprig::Process(inst, &in, &out, 0, kBlock, &nan), clap::kProcessContinue);
  EXPECT_EQ(inst.Value(ParamThresholdCh1), -20.0);
}

}  // namespace
