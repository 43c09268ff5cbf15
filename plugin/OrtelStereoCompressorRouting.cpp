// The routing: which output feeds each input port the four switches rewire, in every routing,
// and the order in which the constructor and each switch make their connections. The order is
// part of the design and stays as it is.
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
