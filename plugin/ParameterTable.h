#pragma once

#include <array>

// The plug-in's 17 parameters: the one list that defines them for the framework, and through it
// for the host export, the editor binding and its unit texts, the display texts and the saved
// state.

enum ParameterIndex {
  ParamMiddleSide,
  ParamLinkChannels,
  ParamEnableCh1,
  ParamEnableCh2,
  ParamAttackCh1,
  ParamReleaseCh1,
  ParamThresholdCh1,
  ParamRatioCh1,
  ParamSoftnessCh1,
  ParamMakeupGainCh1,
  ParamAttackCh2,
  ParamReleaseCh2,
  ParamThresholdCh2,
  ParamRatioCh2,
  ParamSoftnessCh2,
  ParamMakeupGainCh2,
  ParamDryWet,
  ParamCount
};

struct ParameterDefinition {
  const char* name;
  const char* symbol;      // the LV2 port's: sessions store values under it, so it never changes
  const char* label;       // the unit the host shows
  const char* editorUnit;  // written after the value under its knob; null for knobs without text
  bool isSwitch;
  double defaultValue;  // a switch is on by default when this is 1
  double minValue;
  double maxValue;
  double step;
  double shape;
};

// Times in ms, thresholds in dB of power, ratios plain, softness as a base-10 exponent, make-up in
// dB of amplitude (labelled "-" for the host, "dB" in the editor), dry/wet as the weight of the
// processed signal.
// clang-format off
inline constexpr std::array<ParameterDefinition, ParamCount> kParameterTable = {{
    {.name = "Middle/Side processing", .symbol = "middle_side_processing",
     .label = "",   .editorUnit = nullptr, .isSwitch = true,
     .defaultValue = 0,  .minValue = 0,   .maxValue = 1,   .step = 1,    .shape = 1},
    {.name = "Link channels",          .symbol = "link_channels",
     .label = "",   .editorUnit = nullptr, .isSwitch = true,
     .defaultValue = 0,  .minValue = 0,   .maxValue = 1,   .step = 1,    .shape = 1},
    {.name = "Enable Channel 1",       .symbol = "enable_channel_1",
     .label = "",   .editorUnit = nullptr, .isSwitch = true,
     .defaultValue = 1,  .minValue = 0,   .maxValue = 1,   .step = 1,    .shape = 1},
    {.name = "Enable Channel 2",       .symbol = "enable_channel_2",
     .label = "",   .editorUnit = nullptr, .isSwitch = true,
     .defaultValue = 1,  .minValue = 0,   .maxValue = 1,   .step = 1,    .shape = 1},
    {.name = "Attack ch1",             .symbol = "attack_ch1",
     .label = "ms", .editorUnit = "ms",    .isSwitch = false,
     .defaultValue = 10, .minValue = 1,   .maxValue = 100, .step = 0.1,  .shape = 2},
    {.name = "Release ch1",            .symbol = "release_ch1",
     .label = "ms", .editorUnit = "ms",    .isSwitch = false,
     .defaultValue = 10, .minValue = 1,   .maxValue = 100, .step = 0.1,  .shape = 2},
    {.name = "Threshold ch1",          .symbol = "threshold_ch1",
     .label = "dB", .editorUnit = "dB",    .isSwitch = false,
     .defaultValue = 0,  .minValue = -40, .maxValue = 0,   .step = 0.1,  .shape = 2},
    {.name = "Ratio ch1",              .symbol = "ratio_ch1",
     .label = "-",  .editorUnit = "",      .isSwitch = false,
     .defaultValue = 2,  .minValue = 1,   .maxValue = 100, .step = 1,    .shape = 2},
    {.name = "Softness ch1",           .symbol = "softness_ch1",
     .label = "-",  .editorUnit = nullptr, .isSwitch = false,
     .defaultValue = -2, .minValue = -4,  .maxValue = 0,   .step = 0.1,  .shape = 2},
    {.name = "Makeup Gain ch1",        .symbol = "makeup_gain_ch1",
     .label = "-",  .editorUnit = "dB",    .isSwitch = false,
     .defaultValue = 0,  .minValue = 0,   .maxValue = 40,  .step = 0.1,  .shape = 2},
    {.name = "Attack ch2",             .symbol = "attack_ch2",
     .label = "ms", .editorUnit = "ms",    .isSwitch = false,
     .defaultValue = 10, .minValue = 1,   .maxValue = 100, .step = 0.1,  .shape = 2},
    {.name = "Release ch2",            .symbol = "release_ch2",
     .label = "ms", .editorUnit = "ms",    .isSwitch = false,
     .defaultValue = 10, .minValue = 1,   .maxValue = 100, .step = 0.1,  .shape = 2},
    {.name = "Threshold ch2",          .symbol = "threshold_ch2",
     .label = "dB", .editorUnit = "dB",    .isSwitch = false,
     .defaultValue = 0,  .minValue = -40, .maxValue = 0,   .step = 0.1,  .shape = 2},
    {.name = "Ratio ch2",              .symbol = "ratio_ch2",
     .label = "-",  .editorUnit = "",      .isSwitch = false,
     .defaultValue = 2,  .minValue = 1,   .maxValue = 100, .step = 1,    .shape = 2},
    {.name = "Softness ch2",           .symbol = "softness_ch2",
     .label = "-",  .editorUnit = nullptr, .isSwitch = false,
     .defaultValue = -2, .minValue = -4,  .maxValue = 0,   .step = 0.1,  .shape = 2},
    {.name = "Makeup Gain ch2",        .symbol = "makeup_gain_ch2",
     .label = "-",  .editorUnit = "dB",    .isSwitch = false,
     .defaultValue = 0,  .minValue = 0,   .maxValue = 40,  .step = 0.1,  .shape = 2},
    {.name = "Dry/Wet",                .symbol = "dry_wet",
     .label = "-",  .editorUnit = nullptr, .isSwitch = false,
     .defaultValue = 1,  .minValue = 0,   .maxValue = 1,   .step = 0.01, .shape = 1},
}};
// clang-format on
