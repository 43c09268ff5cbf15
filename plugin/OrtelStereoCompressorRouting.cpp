// The routing: which output feeds each input port the four switches rewire, in every routing,
// and the order in which the constructor and each switch make their connections. The order is
// part of the design and stays as it is.
#include <bit>
#include <map>
#include <set>
#include <sstream>
#include <utility>

#include "plugin/OrtelStereoCompressor.h"

OrtelStereoCompressor::Routing OrtelStereoCompressor::CurrentRouting() const {
  const auto on = [this](int idx) { return GetParamValue(idx) >= 0.5; };
  return Routing{on(ParamMiddleSide), on(ParamLinkChannels), on(ParamEnableCh1),
                 on(ParamEnableCh2)};
}

// One row per rewired port: the port, then its source as a function of the switches.
OrtelStereoCompressor::Connection OrtelStereoCompressor::Route(RoutedPort port, const Routing& r) {
  const bool ms = r.middleSide;
  switch (port) {
    case kPowerCh1:
      return {{&power_ch1, 0}, ms ? Port{&ms_encoder_volume, 0} : Port{&input_left, 0}};
    case kPowerCh2:
      return {{&power_ch2, 0}, ms ? Port{&ms_encoder_volume, 1} : Port{&input_right, 0}};
    case kSignalCh1:
      return {{&apply_gain, 1}, ms ? Port{&ms_encoder_volume, 0} : Port{&input_left, 0}};
    case kSignalCh2:
      return {{&apply_gain, 3}, ms ? Port{&ms_encoder_volume, 1} : Port{&input_right, 0}};
    // A disabled channel passes its own signal: left or right here, middle or side into the
    // decoder below.
    case kWetCh1:
      return {{&dry_wet_mixer, 0},
              ms           ? Port{&ms_decoder_volume, 0}
              : r.enabled1 ? Port{&makeup_ch1, 0}
                           : Port{&input_left, 0}};
    case kWetCh2:
      return {{&dry_wet_mixer, 2},
              ms           ? Port{&ms_decoder_volume, 1}
              : r.enabled2 ? Port{&makeup_ch2, 0}
                           : Port{&input_right, 0}};
    case kDecoderCh1:
      return {{&ms_decoder, 0}, r.enabled1 ? Port{&makeup_ch1, 0} : Port{&ms_encoder_volume, 0}};
    case kDecoderCh2:
      return {{&ms_decoder, 1}, r.enabled2 ? Port{&makeup_ch2, 0} : Port{&ms_encoder_volume, 1}};
    // Linked, channel 1's detector hears both powers and its smoothed gain drives both channels.
    case kDetectorCh1:
      return {{&gain_computer_ch1, 0}, r.linked ? Port{&power_sum, 0} : Port{&power_ch1, 0}};
    case kGainCh2:
      return {{&apply_gain, 2},
              r.linked ? Port{&gain_smoother_ch1, 0} : Port{&gain_smoother_ch2, 0}};
  }
  return {};
}

void OrtelStereoCompressor::Connect(const Connection& c) {
  c.input.filter->set_input_port(c.input.index, c.source.filter, c.source.index);
}

void OrtelStereoCompressor::Rewire(std::initializer_list<RoutedPort> ports) {
  const Routing routing = CurrentRouting();
  for (RoutedPort port : ports) Connect(Route(port, routing));
}

// The rewired ports get their source for the current switches (the defaults: left/right, not
// linked, both channels enabled), every other port the one source it keeps for good.
void OrtelStereoCompressor::ConnectGraph() {
  const Routing routing = CurrentRouting();
  const auto routed = [&](RoutedPort port) { Connect(Route(port, routing)); };
  const auto fixed = [&](Port input, Port source) { Connect({input, source}); };
  routed(kPowerCh1);
  routed(kDetectorCh1);
  fixed({&gain_smoother_ch1, 0}, {&gain_computer_ch1, 0});
  fixed({&apply_gain, 0}, {&gain_smoother_ch1, 0});
  routed(kSignalCh1);
  fixed({&makeup_ch1, 0}, {&apply_gain, 0});
  routed(kWetCh1);
  fixed({&dry_wet_mixer, 1}, {&input_left, 0});
  fixed({&output_left, 0}, {&dry_wet_mixer, 0});
  routed(kPowerCh2);
  fixed({&gain_computer_ch2, 0}, {&power_ch2, 0});
  fixed({&gain_smoother_ch2, 0}, {&gain_computer_ch2, 0});
  routed(kGainCh2);
  routed(kSignalCh2);
  fixed({&makeup_ch2, 0}, {&apply_gain, 1});
  routed(kWetCh2);
  fixed({&dry_wet_mixer, 3}, {&input_right, 0});
  fixed({&output_right, 0}, {&dry_wet_mixer, 1});
  fixed({&ms_encoder, 0}, {&input_left, 0});
  fixed({&ms_encoder, 1}, {&input_right, 0});
  fixed({&ms_encoder_volume, 0}, {&ms_encoder, 0});
  fixed({&ms_encoder_volume, 1}, {&ms_encoder, 1});
  routed(kDecoderCh1);
  routed(kDecoderCh2);
  fixed({&ms_decoder_volume, 0}, {&ms_decoder, 0});
  fixed({&ms_decoder_volume, 1}, {&ms_decoder, 1});
  fixed({&power_sum, 0}, {&power_ch1, 0});
  fixed({&power_sum, 1}, {&power_ch2, 0});
}

std::array<OrtelStereoCompressor::NamedFilter, 20> OrtelStereoCompressor::Filters() {
  return {{{&input_left, "input_left"},
           {&input_right, "input_right"},
           {&power_ch1, "power_ch1"},
           {&gain_computer_ch1, "gain_computer_ch1"},
           {&gain_smoother_ch1, "gain_smoother_ch1"},
           {&power_ch2, "power_ch2"},
           {&gain_computer_ch2, "gain_computer_ch2"},
           {&gain_smoother_ch2, "gain_smoother_ch2"},
           {&apply_gain, "apply_gain"},
           {&makeup_ch1, "makeup_ch1"},
           {&makeup_ch2, "makeup_ch2"},
           {&dry_wet_mixer, "dry_wet_mixer"},
           {&output_left, "output_left"},
           {&output_right, "output_right"},
           {&power_sum, "power_sum"},
           {&ms_encoder, "ms_encoder"},
           {&ms_encoder_volume, "ms_encoder_volume"},
           {&ms_decoder, "ms_decoder"},
           {&ms_decoder_volume, "ms_decoder_volume"},
           {&pipeline, "pipeline"}}};
}

namespace {

// The switch settings a set of routings shares, as "M/S, ch 1 on": bit k of `routings` stands
// for the routing whose switches are the bits of k (middle/side, linked, channel 1 on, channel 2
// on, lowest first). A set that is no such conjunction is counted instead.
std::string Condition(uint32_t routings) {
  static const char* const kOn[4] = {"M/S", "linked", "ch 1 on", "ch 2 on"};
  static const char* const kOff[4] = {"L/R", "unlinked", "ch 1 off", "ch 2 off"};
  std::string label;
  int free = 0;
  for (int b = 0; b < 4; ++b) {
    uint32_t withBit = 0;
    for (uint32_t k = 0; k < 16; ++k)
      if (k & (1u << b)) withBit |= 1u << k;
    const char* shared = (routings & ~withBit) == 0  ? kOn[b]
                         : (routings & withBit) == 0 ? kOff[b]
                                                     : nullptr;
    if (!shared) {
      ++free;
      continue;
    }
    label += (label.empty() ? "" : ", ") + std::string(shared);
  }
  if (std::popcount(routings) != 1 << free)
    return std::to_string(std::popcount(routings)) + " of 16 routings";
  return label;
}

}  // namespace

std::string OrtelStereoCompressor::GraphDot() {
  const std::array<NamedFilter, 20> filters = Filters();
  const auto name = [&](const Ortel::BaseFilter* filter) {
    for (const NamedFilter& f : filters)
      if (f.filter == filter) return std::string(f.name);
    return std::string("unnamed");
  };
  std::ostringstream dot;
  dot << "digraph OrtelStereoCompressor {\n"
         "  rankdir=LR;\n"
         "  node [shape=box, fontname=\"DejaVu Sans\", fontsize=10];\n"
         "  edge [fontname=\"DejaVu Sans\", fontsize=8];\n";
  for (const NamedFilter& f : filters) dot << "  " << f.name << ";\n";

  // The rewired ports: each source with the routings that select it.
  std::set<std::pair<const Ortel::BaseFilter*, int32_t>> routed;
  for (int port = 0; port < kRoutedPortCount; ++port) {
    std::map<std::pair<std::string, int32_t>, uint32_t> sources;  // in name order
    Port input{};
    for (uint32_t k = 0; k < 16; ++k) {
      const Connection c = Route(static_cast<RoutedPort>(port),
                                 Routing{(k & 1) != 0, (k & 2) != 0, (k & 4) != 0, (k & 8) != 0});
      input = c.input;
      sources[{name(c.source.filter), c.source.index}] |= 1u << k;
    }
    routed.insert({input.filter, input.index});
    for (const auto& [source, routings] : sources)
      dot << "  " << source.first << " -> " << name(input.filter) << " [label=\"" << source.second
          << "→" << input.index << ": " << Condition(routings) << "\", style=dashed];\n";
  }
  // Every other connection, as the filters hold it.
  for (const NamedFilter& f : filters)
    for (int32_t j = 0; j < f.filter->get_input_port_count(); ++j) {
      int32_t sourcePort = -1;
      const Ortel::BaseFilter* source = f.filter->get_input_source(j, &sourcePort);
      if (source && !routed.count({f.filter, j}))
        dot << "  " << name(source) << " -> " << f.name << " [label=\"" << sourcePort << "→" << j
            << "\"];\n";
    }
  // The driver pulls the outputs, and through them everything upstream.
  for (const Ortel::BaseFilter* pulled : pipeline.get_filters())
    dot << "  " << name(pulled) << " -> pipeline [style=dotted];\n";
  dot << "}\n";
  return dot.str();
}
