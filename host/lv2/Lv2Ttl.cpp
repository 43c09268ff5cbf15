#include "host/lv2/Lv2Ttl.h"

#include <charconv>
#include <sstream>
#include <vector>

#include "framework/IPlugBase.h"
#include "host/lv2/Lv2Ports.h"
#include "plugin/FactoryPresets.h"

namespace lv2host {
namespace {

constexpr const char* kPrefixes =
    "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
    "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
    "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
    "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n\n";

// A Turtle decimal: the shortest text that reads back as the same double, always with a point.
std::string Decimal(double v) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
  std::string text(buffer, result.ptr);
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Times and levels in the units vocabulary's own terms, as the editor writes them; the rest
// unitless, shown as the value itself. No printf format truncates as the editor does for whole
// steps (a ratio of 13.6 reads "13" there, "%.0f" would say "14"), nor drops the sign of a zero
// it rounds to ("%.1f" of -0.04). Seven significant digits show a 32-bit port value as it was
// typed (-2.3, 0.55); a whole-step port takes eight, the fewest that never round a value up to
// the whole number above it.
std::string UnitFor(const IParam& p, const ParameterDefinition& def) {
  const std::string unit = def.editorUnit ? def.editorUnit : "";
  if (unit == "ms") return "units:ms";
  if (unit == "dB") return "units:db";
  std::ostringstream custom;
  custom << "[\n        a units:Unit ;\n        rdfs:label " << Quoted(p.GetName())
         << " ;\n        units:symbol \"\" ;\n        units:render \"%."
         << (p.GetPrecision() == 0 ? 8 : 7) << "g\"\n      ]";
  return custom.str();
}

// LV2 versions: an odd minor or micro version, or minor version 0, marks a development version.
// Every release reads as stable and each one is newer than the last: minor version
// 2 × (100 × major + minor), micro version 2 × patch of the project's version.
constexpr int kMajor = PluginConfig::kVendorVersion >> 16;
constexpr int kMinor = (PluginConfig::kVendorVersion >> 8) & 0xff;
constexpr int kPatch = PluginConfig::kVendorVersion & 0xff;
static_assert(kMinor < 100, "the LV2 minor version keeps two digits for the minor version");
constexpr int kLv2MinorVersion = 2 * (100 * kMajor + kMinor);
constexpr int kLv2MicroVersion = 2 * kPatch;
static_assert(kLv2MinorVersion > 0, "minor version 0 marks an experimental plug-in");

void ControlPort(std::ostringstream& out, bool input, uint32_t index, const std::string& symbol,
                 const std::string& name, double def, double min, double max,
                 const std::string& extra) {
  out << "  lv2:port [\n    a lv2:" << (input ? "InputPort" : "OutputPort")
      << ", lv2:ControlPort ;\n    lv2:index " << index << " ;\n    lv2:symbol " << Quoted(symbol)
      << " ;\n    lv2:name " << Quoted(name) << " ;\n    lv2:default " << Decimal(def)
      << " ;\n    lv2:minimum " << Decimal(min) << " ;\n    lv2:maximum " << Decimal(max) << extra
      << "\n  ] ;\n";
}

}  // namespace

std::string PresetUri(const FactoryPreset& preset) {
  return kPluginUri + "#preset-" + preset.id;
}

std::string ManifestTtl() {
  std::ostringstream out;
  out << kPrefixes << "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n\n";
  out << "<" << kPluginUri << ">\n  a lv2:Plugin ;\n  lv2:binary <" << kPluginBinary
      << "> ;\n  rdfs:seeAlso <" << PluginConfig::kPluginName << ".ttl> .\n\n<" << kUiUri
      << ">\n  a ui:X11UI ;\n  ui:binary <" << kUiBinary << "> ;\n  rdfs:seeAlso <"
      << PluginConfig::kPluginName << ".ttl> .\n";
  // Hosts list the presets from here and read their values from the presets file when applied.
  for (const FactoryPreset& preset : kFactoryPresets)
    out << "\n<" << PresetUri(preset) << ">\n  a pset:Preset ;\n  lv2:appliesTo <" << kPluginUri
        << "> ;\n  rdfs:label " << Quoted(preset.name) << " ;\n  rdfs:seeAlso <" << kPresetsFile
        << "> .\n";
  return out.str();
}

std::string PresetsTtl() {
  std::ostringstream out;
  out << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
         "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
         "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n";
  // Every control input but the host's bypass (enabled), which a preset must not switch.
  for (const FactoryPreset& preset : kFactoryPresets) {
    out << "\n<" << PresetUri(preset) << ">\n  a pset:Preset ;\n  lv2:appliesTo <" << kPluginUri
        << "> ;\n  rdfs:label " << Quoted(preset.name) << " ;\n  rdfs:comment "
        << Quoted(preset.description) << " ;\n  lv2:port";
    for (int i = 0; i < ParamCount; ++i)
      out << (i == 0 ? " [\n" : " , [\n") << "    lv2:symbol " << Quoted(kParameterTable[i].symbol)
          << " ;\n    pset:value " << Decimal(preset.values[static_cast<std::size_t>(i)])
          << "\n  ]";
    out << " .\n";
  }
  return out.str();
}

std::string PluginTtl(const IPlugBase& plug) {
  std::ostringstream out;
  out << kPrefixes;
  out << "<" << kPluginUri
      << ">\n  a lv2:Plugin, lv2:CompressorPlugin, doap:Project ;\n  doap:name "
      << Quoted(PluginConfig::kPluginName) << " ;\n  doap:maintainer [\n    foaf:name "
      << Quoted(PluginConfig::kVendorName) << " ;\n    foaf:homepage <" << PluginConfig::kVendorUrl
      << "> ;\n    foaf:mbox <mailto:" << PluginConfig::kVendorEmail << ">\n  ] ;\n  doap:license <"
      << PluginConfig::kLicenseUrl << "> ;\n";
  out << "  lv2:minorVersion " << kLv2MinorVersion << " ;\n  lv2:microVersion " << kLv2MicroVersion
      << " ;\n  ui:ui <" << kUiUri << "> ;\n";
  // No run call allocates, waits or takes a lock.
  out << "  lv2:optionalFeature lv2:hardRTCapable ;\n";

  const char* sides[2] = {"left", "right"};
  for (int c = 0; c < 2; ++c)
    out << "  lv2:port [\n    a lv2:AudioPort, lv2:InputPort ;\n    lv2:index " << kPortAudioIn[c]
        << " ;\n    lv2:symbol \"in_" << sides[c] << "\" ;\n    lv2:name \"In " << sides[c]
        << "\"\n  ] ;\n";
  for (int c = 0; c < 2; ++c)
    out << "  lv2:port [\n    a lv2:AudioPort, lv2:OutputPort ;\n    lv2:index " << kPortAudioOut[c]
        << " ;\n    lv2:symbol \"out_" << sides[c] << "\" ;\n    lv2:name \"Out " << sides[c]
        << "\"\n  ] ;\n";

  for (int i = 0; i < ParamCount; ++i) {
    const IParam& p = *plug.GetParam(i);
    const ParameterDefinition& def = kParameterTable[i];
    const std::string extra = p.GetKind() == IParam::Kind::Switch
                                  ? " ;\n    lv2:portProperty lv2:toggled"
                                  : " ;\n    units:unit " + UnitFor(p, def);
    ControlPort(out, true, PortForParam(i), def.symbol, p.GetName(), p.GetDefault(), p.GetMin(),
                p.GetMax(), extra);
  }
  ControlPort(out, true, kPortEnabled, "enabled", "Enabled", 1.0, 0.0, 1.0,
              " ;\n    lv2:designation lv2:enabled ;\n    lv2:portProperty lv2:toggled");
  ControlPort(out, false, kPortLatency, "latency", "Latency", 0.0, 0.0, 0.0,
              " ;\n    lv2:designation lv2:latency ;\n    lv2:portProperty lv2:reportsLatency, "
              "lv2:integer, pprops:notOnGUI ;\n    units:unit units:frame");
  for (int c = 0; c < 2; ++c) {
    const std::string n = std::to_string(c + 1);
    ControlPort(out, false, kPortGainReduction[c], "gain_reduction_ch" + n, "Gain reduction ch" + n,
                0.0, 0.0, kGainReductionDisplayMaxDb, " ;\n    units:unit units:db");
  }
  out.seekp(-3, std::ios_base::cur);  // the last port's " ;\n" ends the description instead
  out << " .\n\n";

  // The editor: an X11 child of the host's window, redrawn from the host's idle calls, fixed in
  // size (times the host's scale factor), talking to the plug-in through its ports only. It
  // announces its size through ui:resize where the host passes it; the UI extension deprecates
  // that feature, so it is not listed.
  out << "<" << kUiUri << ">\n  a ui:X11UI ;\n  lv2:requiredFeature ui:parent, ui:idleInterface ;\n"
      << "  lv2:optionalFeature ui:touch, ui:noUserResize, ui:fixedSize, opts:options, urid:map ;\n"
      << "  opts:supportedOption ui:scaleFactor ;\n"
      << "  lv2:extensionData ui:idleInterface";
  // Every value the editor shows: the parameters and the meter's two ports.
  std::vector<std::string> shown;
  for (const ParameterDefinition& def : kParameterTable) shown.push_back(def.symbol);
  shown.insert(shown.end(), {"gain_reduction_ch1", "gain_reduction_ch2"});
  for (const std::string& symbol : shown)
    out << " ;\n  ui:portNotification [\n    ui:plugin <" << kPluginUri << "> ;\n    lv2:symbol "
        << Quoted(symbol) << " ;\n    ui:protocol ui:floatProtocol\n  ]";
  out << " .\n";
  return out.str();
}

}  // namespace lv2host
