// The installed LV2 bundle as a lilv host sees it, and its output against the VST3 module's.
#include <gtest/gtest.h>
#include <lilv/lilv.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <limits>
#include <string>
#include <vector>

#include "Lv2Rig.h"
#include "host/vst3/Vst3Strings.h"

using lv2rig::Audio;
using lv2rig::Settings;

namespace {

constexpr const char* kLv2 = "http://lv2plug.in/ns/lv2core#";
constexpr const char* kUnits = "http://lv2plug.in/ns/extensions/units#";

std::string Lv2(const char* term) {
  return std::string(kLv2) + term;
}

// Holds a lilv URI node for the length of one expression. The tests create it as a temporary
// argument, so the node outlives the lilv call it is passed to and is freed right after. It owns
// the node, so a copy would free it twice.
struct Node {
  LilvNode* node;
  explicit Node(const std::string& uri)
      : node(lilv_new_uri(lv2rig::SharedWorld().world, uri.c_str())) {}
  ~Node() { lilv_node_free(node); }
  operator const LilvNode*() const { return node; }
};

// The port belongs to the plug-in and is never freed here. An index outside the bundle's ports
// gives null, which the accessors below do not check for.
const LilvPort* PortAt(uint32_t index) {
  return lilv_plugin_get_port_by_index(lv2rig::SharedWorld().plugin, index);
}

std::string PortString(const LilvPort* port, bool symbol) {
  const LilvPlugin* plugin = lv2rig::SharedWorld().plugin;
  // The symbol node belongs to the port, whereas the name below is a new node the caller must
  // free, so its text is copied out first.
  if (symbol) return lilv_node_as_string(lilv_port_get_symbol(plugin, port));
  LilvNode* name = lilv_port_get_name(plugin, port);
  std::string text = lilv_node_as_string(name);
  lilv_node_free(name);
  return text;
}

bool HasProperty(const LilvPort* port, const std::string& uri) {
  return lilv_port_has_property(lv2rig::SharedWorld().plugin, port, Node(uri));
}

bool IsA(const LilvPort* port, const std::string& uri) {
  return lilv_port_is_a(lv2rig::SharedWorld().plugin, port, Node(uri));
}

// Answers the unit's URI, "(custom)" for a unit described in place by a node that is no URI, and
// an empty string when the port has no unit or more than one.
std::string UnitOf(const LilvPort* port) {
  LilvNodes* units =
      lilv_port_get_value(lv2rig::SharedWorld().plugin, port, Node(std::string(kUnits) + "unit"));
  std::string unit;
  if (units && lilv_nodes_size(units) == 1) {
    const LilvNode* n = lilv_nodes_get_first(units);
    unit = lilv_node_is_uri(n) ? lilv_node_as_uri(n) : "(custom)";
  }
  lilv_nodes_free(units);
  return unit;
}

struct Range {
  float def, min, max;
};

// A bound the bundle does not state comes back as NaN. NaN equals nothing, so a comparison with
// the expected value fails instead of passing on a made-up zero.
Range RangeOf(const LilvPort* port) {
  LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
  lilv_port_get_range(lv2rig::SharedWorld().plugin, port, &def, &min, &max);
  Range r{def ? lilv_node_as_float(def) : NAN, min ? lilv_node_as_float(min) : NAN,
          max ? lilv_node_as_float(max) : NAN};
  lilv_node_free(def);
  lilv_node_free(min);
  lilv_node_free(max);
  return r;
}

// Symbols are what sessions store the values under: they must never change.
constexpr const char* kSymbols[ParamCount] = {
    "middle_side_processing", "link_channels", "enable_channel_1",
    "enable_channel_2",       "attack_ch1",    "release_ch1",
    "threshold_ch1",          "ratio_ch1",     "softness_ch1",
    "makeup_gain_ch1",        "attack_ch2",    "release_ch2",
    "threshold_ch2",          "ratio_ch2",     "softness_ch2",
    "makeup_gain_ch2",        "dry_wet"};

TEST(Lv2Bundle, DiscoveredWithItsUiAndNoRequiredFeature) {
  const LilvPlugin* plugin = lv2rig::SharedWorld().plugin;
  EXPECT_EQ(lilv_plugin_get_num_ports(plugin), lv2host::kPortCount);
  // The rig instantiates the plug-in with a null feature list, which works only for a plug-in that
  // requires nothing from its host.
  LilvNodes* required = lilv_plugin_get_required_features(plugin);
  EXPECT_EQ(lilv_nodes_size(required), 0u);
  lilv_nodes_free(required);

  LilvUIs* uis = lilv_plugin_get_uis(plugin);
  ASSERT_EQ(lilv_uis_size(uis), 1u);
  const LilvUI* ui = lilv_uis_get(uis, lilv_uis_begin(uis));
  EXPECT_STREQ(lilv_node_as_uri(lilv_ui_get_uri(ui)), lv2host::kUiUri.c_str());
  EXPECT_TRUE(lilv_ui_is_a(ui, Node("http://lv2plug.in/ns/extensions/ui#X11UI")));
  // Nothing that ties it to the plug-in's process: the host may run it in another one.
  LilvWorld* world = lv2rig::SharedWorld().world;
  // The null object is a wildcard: the query collects every value of requiredFeature stated for
  // the UI's URI.
  LilvNodes* uiRequires =
      lilv_world_find_nodes(world, lilv_ui_get_uri(ui), Node(Lv2("requiredFeature")), nullptr);
  std::vector<std::string> features;
  LILV_FOREACH(nodes, it, uiRequires)
  features.push_back(lilv_node_as_uri(lilv_nodes_get(uiRequires, it)));
  lilv_nodes_free(uiRequires);
  // The query promises no order, so the list is sorted to match the alphabetical one expected
  // below.
  std::sort(features.begin(), features.end());
  EXPECT_EQ(features, (std::vector<std::string>{"http://lv2plug.in/ns/extensions/ui#idleInterface",
                                                "http://lv2plug.in/ns/extensions/ui#parent"}));
  // The parsed path is allocated by lilv and has to go back through lilv_free. The check that
  // follows only asks whether the installed file can be read; it does not load the UI.
  char* binary = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)), nullptr);
  EXPECT_EQ(access(binary, R_OK), 0) << binary;
  lilv_free(binary);
  lilv_uis_free(uis);
}

// What lv2lint checks of the description: a licence, a version that reads as a release, no
// deprecated UI feature listed, and the real-time claim kept.
TEST(Lv2Bundle, DescribedAsALicensedReleaseWithoutDeprecatedFeatures) {
  LilvWorld* world = lv2rig::SharedWorld().world;
  const LilvPlugin* plugin = lv2rig::SharedWorld().plugin;
  // Reads a property that must have exactly one value. None or several give a text that matches no
  // expected licence and that atoi turns into 0.
  const auto single = [&](const std::string& predicate) {
    LilvNodes* values = lilv_plugin_get_value(plugin, Node(predicate));
    std::string text = values && lilv_nodes_size(values) == 1
                           ? lilv_node_as_string(lilv_nodes_get_first(values))
                           : std::string("(none or several)");
    lilv_nodes_free(values);
    return text;
  };
  EXPECT_EQ(single("http://usefulinc.com/ns/doap#license"), PluginConfig::kLicenseUrl);

  // Minor 2 × (100 × major + minor), micro 2 × patch: even and growing with every release.
  const int version = PluginConfig::kVendorVersion;
  const int minor = std::atoi(single(Lv2("minorVersion")).c_str());
  const int micro = std::atoi(single(Lv2("microVersion")).c_str());
  // The vendor version packs major, minor and patch as 0x00MMmmpp. For 0x010203 the bundle must
  // say minor 2 × (100 × 1 + 2) = 204 and micro 2 × 3 = 6. The order holds while the vendor's
  // minor stays below 100: 1.99 gives 398 and 2.0 gives 400.
  EXPECT_EQ(minor, 2 * (100 * (version >> 16) + ((version >> 8) & 0xff)));
  EXPECT_EQ(micro, 2 * (version & 0xff));
  // A missing or repeated minorVersion reads as 0 and is caught here, even if the vendor version
  // were to work out to 0 as well.
  EXPECT_GT(minor, 0);
  EXPECT_EQ(minor % 2, 0);
  EXPECT_EQ(micro % 2, 0);

  LilvNodes* optional = lilv_plugin_get_optional_features(plugin);
  EXPECT_TRUE(lilv_nodes_contains(optional, Node(Lv2("hardRTCapable"))));
  lilv_nodes_free(optional);

  LilvNodes* uiFeatures =
      lilv_world_find_nodes(world, Node(lv2host::kUiUri), Node(Lv2("optionalFeature")), nullptr);
  // An empty list would satisfy the next check without proving anything, so the query must first
  // have found the UI's features.
  EXPECT_GT(lilv_nodes_size(uiFeatures), 0u);
  EXPECT_FALSE(lilv_nodes_contains(uiFeatures, Node("http://lv2plug.in/ns/extensions/ui#resize")));
  lilv_nodes_free(uiFeatures);
}

TEST(Lv2Bundle, ParameterPortsFollowTheParameterTable) {
  for (int i = 0; i < ParamCount; ++i) {
    const ParameterDefinition& def = kParameterTable[i];
    SCOPED_TRACE(def.name);
    const LilvPort* port = PortAt(lv2host::PortForParam(i));
    // Fatal, because the lilv calls below need a real port.
    ASSERT_NE(port, nullptr);
    EXPECT_TRUE(IsA(port, Lv2("InputPort")));
    EXPECT_TRUE(IsA(port, Lv2("ControlPort")));
    EXPECT_EQ(PortString(port, false), def.name);
    EXPECT_EQ(PortString(port, true), kSymbols[i]);
    const Range r = RangeOf(port);
    // The table's numbers are narrowed to float before an exact comparison, because a port carries
    // floats: the decimal text in the bundle has to parse to the very same float.
    EXPECT_EQ(r.def, static_cast<float>(def.defaultValue));
    EXPECT_EQ(r.min, static_cast<float>(def.minValue));
    EXPECT_EQ(r.max, static_cast<float>(def.maxValue));
    EXPECT_EQ(HasProperty(port, Lv2("toggled")), def.isSwitch);
    const std::string label = def.label;
    // The two make-up gains must be in decibels whatever label the table gives them.
    const bool decibels = label == "dB" || i == ParamMakeupGainCh1 || i == ParamMakeupGainCh2;
    // The order of the cases matters: a switch must have no unit even if the table labels it.
    // After that "ms" and decibels map to the standard units, and any other label, an empty one
    // included, needs a unit of the bundle's own.
    const std::string expected = def.isSwitch    ? ""
                                 : label == "ms" ? std::string(kUnits) + "ms"
                                 : decibels      ? std::string(kUnits) + "db"
                                                 : "(custom)";
    EXPECT_EQ(UnitOf(port), expected);
  }
}

// The render format of a port's own unit; empty for a unit of the vocabulary or none.
std::string RenderOf(const LilvPort* port) {
  const lv2rig::World& w = lv2rig::SharedWorld();
  LilvNodes* units = lilv_port_get_value(w.plugin, port, Node(std::string(kUnits) + "unit"));
  std::string render;
  if (units && lilv_nodes_size(units) == 1 && !lilv_node_is_uri(lilv_nodes_get_first(units))) {
    LilvNode* r = lilv_world_get(w.world, lilv_nodes_get_first(units),
                                 Node(std::string(kUnits) + "render"), nullptr);
    if (r) render = lilv_node_as_string(r);
    lilv_node_free(r);
  }
  lilv_nodes_free(units);
  return render;
}

// A host shows a port of our own unit as its units:render says: the editor's text, or the port's
// value itself, never another number (a ratio the editor truncates to 13 must not read 14, a
// softness it shows as 0.0 not -0.0).
TEST(Lv2Bundle, HostsRenderOwnUnitsAsTheEditorOrAsTheValue) {
  rig::Instance vst3;  // the editor's texts, through the VST3 build
  int ports = 0;
  for (int i = 0; i < ParamCount; ++i) {
    const std::string render = RenderOf(PortAt(lv2host::PortForParam(i)));
    if (render.empty()) continue;
    ++ports;
    const ParameterDefinition& def = kParameterTable[i];
    SCOPED_TRACE(def.name + std::string(" rendered with ") + render);
    std::vector<float> values = {13.6f, 13.5f, 1.5f, 99.5f, -0.04f, -0.06f, -2.25f, 0.555f, 0.5f};
    for (int n = static_cast<int>(def.minValue); n <= static_cast<int>(def.maxValue); ++n) {
      float below = static_cast<float>(n), above = below;
      for (int k = 0; k < 8; ++k) {
        below = std::nextafter(below, -1e9f);
        above = std::nextafter(above, 1e9f);
        values.insert(values.end(), {below, above});
      }
      values.push_back(static_cast<float>(n));
    }
    for (float v : values) {
      if (v < def.minValue || v > def.maxValue) continue;
      char host[64];
      std::snprintf(host, sizeof host, render.c_str(), static_cast<double>(v));
      vst3::String128 s{};
      const double n = vst3.controller().plainParamToNormalized(i, v);
      ASSERT_EQ(vst3.controller().getParamStringByValue(i, n, s), vst3::kResultOk);
      const std::string editor = vst3host::Utf16ToUtf8(s, 128);
      if (editor == host) continue;
      // Otherwise the value to the last digit shown, and a whole number only when it is one or
      // the editor shows the same.
      const double shown = std::strtod(host, nullptr);
      const bool whole = std::string(host).find_first_of(".e") == std::string::npos;
      EXPECT_LE(std::fabs(shown - v), 1e-6 * std::max(1.0, std::fabs(static_cast<double>(v))))
          << std::setprecision(9) << v << ": the host shows " << host << ", the editor " << editor;
      EXPECT_TRUE(!whole || shown == v || shown == std::strtod(editor.c_str(), nullptr))
          << std::setprecision(9) << v << ": the host shows " << host << ", the editor " << editor;
      EXPECT_FALSE(host[0] == '-' && shown == 0.0) << v << ": " << host;
    }
  }
  EXPECT_EQ(ports, 5);  // the ratios, the softnesses and the dry/wet
}

TEST(Lv2Bundle, AudioBypassLatencyAndMeterPorts) {
  const char* audio[4] = {"in_left", "in_right", "out_left", "out_right"};
  for (uint32_t p = 0; p < 4; ++p) {
    const LilvPort* port = PortAt(p);
    EXPECT_TRUE(IsA(port, Lv2("AudioPort")));
    EXPECT_TRUE(IsA(port, Lv2(p < 2 ? "InputPort" : "OutputPort")));
    EXPECT_EQ(PortString(port, true), audio[p]);
  }
  const LilvPlugin* plugin = lv2rig::SharedWorld().plugin;
  // Looked up by its designation, as a host finds it, and only then compared with the index the
  // plug-in's code uses.
  const LilvPort* enabled =
      lilv_plugin_get_port_by_designation(plugin, Node(Lv2("InputPort")), Node(Lv2("enabled")));
  ASSERT_NE(enabled, nullptr);
  EXPECT_EQ(lilv_port_get_index(plugin, enabled), lv2host::kPortEnabled);
  EXPECT_TRUE(HasProperty(enabled, Lv2("toggled")));
  // With a default of 1 the plug-in processes in a host that never touches this port.
  EXPECT_EQ(RangeOf(enabled).def, 1.0f);

  EXPECT_TRUE(lilv_plugin_has_latency(plugin));
  EXPECT_EQ(lilv_plugin_get_latency_port_index(plugin), lv2host::kPortLatency);

  for (int c = 0; c < 2; ++c) {
    const LilvPort* port = PortAt(lv2host::kPortGainReduction[c]);
    EXPECT_TRUE(IsA(port, Lv2("OutputPort")));
    EXPECT_TRUE(IsA(port, Lv2("ControlPort")));
    EXPECT_EQ(UnitOf(port), std::string(kUnits) + "db");
    // Gain reduction is published as a positive number of decibels, so 0 means none.
    EXPECT_EQ(RangeOf(port).min, 0.0f);
  }
}

// Settings that compress both channels differently; values that no float holds exactly show
// that both formats get the same widened port value.
Settings Compressing(int routing) {
  Settings s = lv2rig::DefaultSettings();
  // Each bit of the routing flips one switch. Bit 0 turns on middle/side and bit 1 the link, while
  // bits 2 and 3 turn channels 1 and 2 off. Routing 0 is thus plain stereo with both channels
  // enabled, and 6 (binary 0110) is linked with channel 1 disabled.
  s.values[ParamMiddleSide] = routing & 1 ? 1.0f : 0.0f;
  s.values[ParamLinkChannels] = routing & 2 ? 1.0f : 0.0f;
  s.values[ParamEnableCh1] = routing & 4 ? 0.0f : 1.0f;
  s.values[ParamEnableCh2] = routing & 8 ? 0.0f : 1.0f;
  s.values[ParamAttackCh1] = 4.3f;
  s.values[ParamReleaseCh1] = 71.9f;
  s.values[ParamThresholdCh1] = -21.7f;
  s.values[ParamRatioCh1] = 8.0f;
  s.values[ParamSoftnessCh1] = -1.3f;
  s.values[ParamMakeupGainCh1] = 5.1f;
  s.values[ParamAttackCh2] = 1.7f;
  s.values[ParamReleaseCh2] = 33.3f;
  s.values[ParamThresholdCh2] = -28.9f;
  s.values[ParamRatioCh2] = 3.0f;
  s.values[ParamSoftnessCh2] = -2.7f;
  s.values[ParamMakeupGainCh2] = 2.9f;
  s.values[ParamDryWet] = 0.7f;
  return s;
}

// The largest absolute sample over both channels, or 0 for an empty signal.
double Peak(const Audio& a) {
  double peak = 0.0;
  for (const auto& ch : a.ch)
    for (float v : ch) peak = std::max(peak, std::fabs(static_cast<double>(v)));
  return peak;
}

TEST(Lv2Processing, EqualsTheVst3ModuleSampleForSampleInAll16Routings) {
  const Audio& signal = lv2rig::TestSignal();
  for (int routing = 0; routing < 16; ++routing) {
    SCOPED_TRACE("routing " + std::to_string(routing));
    const Settings s = Compressing(routing);
    const Audio lv2 = lv2rig::ProcessLv2(s, signal, 512);
    const Audio vst3 = lv2rig::ProcessVst3(s, signal, 512);
    // Exact equality of every float, without tolerance. The assertion is fatal, so the test stops
    // at the first routing that differs, and the trace names it.
    ASSERT_EQ(lv2.ch, vst3.ch);
    // Two modules that both did nothing would be equal too, so one routing must show a clear drop
    // in level. Routing 0 is used because both channels are enabled in it; 12 to 15 disable both.
    if (routing == 0) {
      EXPECT_LT(Peak(lv2), 0.8 * Peak(signal));  // it does compress
    }
  }
}

TEST(Lv2Processing, EnabledPortOffPassesTheInputThrough) {
  const Audio signal = lv2rig::TestSignal();
  Settings s = Compressing(0);
  s.bypass = true;
  lv2rig::Instance lv2;
  // Applied before the first run, so there is no switch in mid-stream to crossfade and the output
  // can equal the input from frame 0.
  lv2.Apply(s);
  Audio out(signal.frames());
  for (int offset = 0; offset < signal.frames(); offset += 300)
    lv2.Run(signal, out, offset, std::min(300, signal.frames() - offset));
  EXPECT_EQ(out.ch, signal.ch);
  for (uint32_t port : lv2host::kPortGainReduction) EXPECT_EQ(lv2.Control(port), 0.0f);
}

// A port change between two runs takes effect from the second run's first sample, as a VST3
// state restored between two blocks does; a NaN on a port keeps the value it had.
TEST(Lv2Processing, PortChangesApplyAtTheNextRunAndNaNKeepsTheValue) {
  const Audio& signal = lv2rig::TestSignal();
  constexpr int kBlock = 480;
  // The loops compare the offset for equality, so both change points must be multiples of the
  // block: the settings change at 40 × 480 = 19200 and the NaN arrives at 24000.
  constexpr int kSwitchAt = 40 * kBlock;
  Settings before = Compressing(0);
  Settings after = before;
  after.values[ParamThresholdCh1] = -33.1f;
  after.values[ParamLinkChannels] = 1.0f;

  lv2rig::Instance lv2;
  lv2.Apply(before);
  Audio lv2Out(signal.frames());
  for (int offset = 0; offset < signal.frames(); offset += kBlock) {
    if (offset == kSwitchAt) lv2.Apply(after);
    // The NaN stays on the port for all later runs. The VST3 side gets no counterpart, so the
    // outputs match only if the ratio of 8 given earlier remains in force.
    if (offset == kSwitchAt + 10 * kBlock)
      lv2.Control(lv2host::PortForParam(ParamRatioCh1)) = std::numeric_limits<float>::quiet_NaN();
    lv2.Run(signal, lv2Out, offset, std::min(kBlock, signal.frames() - offset));
  }

  rig::Instance vst3;
  ASSERT_EQ(vst3.Setup(32, 48000.0, kBlock), vst3::kResultOk);
  vst3client::MemoryStream first(lv2rig::Vst3State(before));
  ASSERT_EQ(vst3.component().setState(&first), vst3::kResultOk);
  ASSERT_EQ(vst3.component().setActive(1), vst3::kResultOk);
  ASSERT_EQ(vst3.processor().setProcessing(1), vst3::kResultOk);
  Audio src = signal;
  Audio vst3Out(signal.frames());
  for (int offset = 0; offset < signal.frames(); offset += kBlock) {
    if (offset == kSwitchAt) {
      // The second state goes in while the component is active and processing, with no restart, to
      // mirror ports that change between two runs.
      vst3client::MemoryStream second(lv2rig::Vst3State(after));
      ASSERT_EQ(vst3.component().setState(&second), vst3::kResultOk);
    }
    ASSERT_EQ(rig::Process<float>(vst3.processor(), &src, &vst3Out, offset,
                                  std::min(kBlock, signal.frames() - offset)),
              vst3::kResultOk);
  }
  EXPECT_EQ(lv2Out.ch, vst3Out.ch);
  EXPECT_EQ(lv2.Control(lv2host::kPortLatency), 0.0f);
  // Both channels are still reducing the gain when the signal ends.
  for (uint32_t port : lv2host::kPortGainReduction) {
    // An infinite reading would pass the comparison below, so finiteness is checked separately.
    EXPECT_TRUE(std::isfinite(lv2.Control(port)));
    EXPECT_GT(lv2.Control(port), 0.5f);
  }
}

// Deactivating and activating again starts afresh: the second pass over the signal equals the
// first, though every envelope ended the first pass somewhere else.
TEST(Lv2Processing, ReactivationForgetsTheHistoryButKeepsThePorts) {
  const Audio& signal = lv2rig::TestSignal();
  lv2rig::Instance lv2;
  lv2.Apply(Compressing(6));
  Audio first(signal.frames()), second(signal.frames());
  for (int offset = 0; offset < signal.frames(); offset += 512)
    lv2.Run(signal, first, offset, std::min(512, signal.frames() - offset));
  // The settings are not applied again: the ports stay connected to the same floats, so equal
  // passes also show that their values outlive the restart.
  lv2.Reactivate();
  for (int offset = 0; offset < signal.frames(); offset += 512)
    lv2.Run(signal, second, offset, std::min(512, signal.frames() - offset));
  EXPECT_EQ(first.ch, second.ch);
}

// A run longer than the module's pieces of 4096 frames publishes the deepest reduction of the
// whole run on the meter ports, not its last piece's: the deepest of the same signal's 512-frame
// runs within it. Each long run starts with a loud burst and ends quiet; the bursts alternate
// between the channels, so a figure that kept growing over the runs shows too.
TEST(Lv2Processing, ALongRunReportsTheDeepestReductionOfTheWholeRun) {
  Settings s = Compressing(0);
  // The lengths cover different splits by 4096: 8192 is two full pieces, 20000 is four and a rest
  // of 3616, and 4097 leaves a last piece of one frame.
  for (int frames : {8192, 20000, 4097}) {
    SCOPED_TRACE(std::to_string(frames) + " frames");
    constexpr int kRuns = 3;
    Audio in(frames * kRuns);
    for (int i = 0; i < in.frames(); ++i)
      for (int c = 0; c < 2; ++c) {
        // The first 1500 frames of a run are loud in one channel only: channel 0 in runs 0 and 2,
        // channel 1 in run 1.
        const bool burst = i % frames < 1500 && (i / frames) % 2 == c;
        in.ch[c][static_cast<size_t>(i)] =
            static_cast<float>((burst ? 0.9 : 0.02) * std::sin(0.03 * i + c));
      }
    // Both instances receive the same input from the start and keep their own history over the
    // three runs, so they differ only in how the frames are cut.
    lv2rig::Instance whole, pieces;
    whole.Apply(s);
    pieces.Apply(s);
    Audio wholeOut(in.frames()), piecesOut(in.frames());
    for (int run = 0; run < kRuns; ++run) {
      whole.Run(in, wholeOut, run * frames, frames);
      float deepest[2] = {0.0f, 0.0f};
      float last[2] = {0.0f, 0.0f};
      // For 4097 frames this makes eight runs of 512 and one of a single frame.
      for (int off = 0; off < frames; off += 512) {
        pieces.Run(in, piecesOut, run * frames + off, std::min(512, frames - off));
        for (int c = 0; c < 2; ++c) {
          last[c] = pieces.Control(lv2host::kPortGainReduction[c]);
          deepest[c] = std::max(deepest[c], last[c]);
        }
      }
      for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(whole.Control(lv2host::kPortGainReduction[c]), deepest[c])
            << "run " << run << " channel " << c;
        // Only the channel that had the burst is checked. Its deepest reading must exceed the last
        // by more than 6 dB, otherwise a meter showing just the final piece could pass the
        // comparison above.
        if (run % 2 == c) {
          EXPECT_GT(deepest[c], last[c] + 6.0f);  // the burst is in the figure
        }
      }
    }
    // Cutting a run differently must not alter the audio either, down to the last bit.
    EXPECT_EQ(wholeOut.ch, piecesOut.ch);
  }
}

// A run of no frames measures no reduction: the meter ports say 0 dB, not the last run's figure,
// and the next run measures afresh.
TEST(Lv2Processing, ARunOfNoFramesReportsNoReduction) {
  const Audio& signal = lv2rig::TestSignal();
  lv2rig::Instance lv2;
  lv2.Apply(Compressing(0));
  Audio out(signal.frames());
  lv2.Run(signal, out, 0, 4096);
  for (int c = 0; c < 2; ++c) ASSERT_GT(lv2.Control(lv2host::kPortGainReduction[c]), 1.0f) << c;
  lv2.Run(signal, out, 4096, 0);
  for (int c = 0; c < 2; ++c) EXPECT_EQ(lv2.Control(lv2host::kPortGainReduction[c]), 0.0f) << c;
  lv2.Run(signal, out, 4096, 512);
  for (int c = 0; c < 2; ++c) EXPECT_GT(lv2.Control(lv2host::kPortGainReduction[c]), 1.0f) << c;
}

// A host someone else wrote: lilv's lv2apply on a file, with the values given by symbol.
TEST(Lv2ThirdPartyHost, Lv2applyOnAFileMatchesTheVst3Module) {
#ifdef ORTEL_SANITIZED
  // lv2apply is not built with the sanitizer runtime our module needs loaded first.
  GTEST_SKIP() << "not in sanitizer builds";
#endif
#ifdef ORTEL_CROSS_BUILT
  // The build machine's lv2apply cannot load a module of another architecture.
  GTEST_SKIP() << "not in cross builds";
#endif
  const Audio& signal = lv2rig::TestSignal();
  const std::string dir = ORTEL_TEST_DIR;
  const std::string tag = std::to_string(getpid());
  const std::string in = dir + "/lv2apply-in-" + tag + ".wav";
  const std::string out = dir + "/lv2apply-out-" + tag + ".wav";
  ASSERT_TRUE(lv2rig::WriteFloatWav(in, signal, 48000));

  const Settings s = Compressing(3);
  std::string command = std::string(ORTEL_LV2APPLY) + " -i '" + in + "' -o '" + out + "'";
  char value[32];
  for (int i = 0; i < ParamCount; ++i) {
    std::snprintf(value, sizeof value, "%.9g", static_cast<double>(s.values[i]));
    command += std::string(" -c ") + kSymbols[i] + " " + value;
  }
  command += " " + lv2host::kPluginUri + " > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  int rate = 0;
  const Audio result = lv2rig::ReadAudio(out, &rate);
  std::remove(in.c_str());
  std::remove(out.c_str());
  EXPECT_EQ(rate, 48000);
  EXPECT_EQ(result.ch, lv2rig::ProcessVst3(s, signal, 512).ch);
}

}  // namespace
