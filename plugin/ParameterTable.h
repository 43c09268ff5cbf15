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
  bool isSwitch;
  double defaultValue;  // a switch is on by default when this is 1
  double minValue;
  double maxValue;
  double step;
  const char* label;
  double shape;
  const char* editorUnit;  // written after the value under its knob; null for knobs without text
};

// Times in ms, thresholds in dB of power, ratios plain, softness as a base-10 exponent, make-up in
// dB of amplitude (labelled "-" for the host, "dB" in the editor), dry/wet as the weight of the
// processed signal.
inline constexpr std::array<ParameterDefinition, ParamCount> kParameterTable = {{
    {"Middle/Side processing", true, 0, 0, 1, 1, "", 1, nullptr},
    {"Link channels", true, 0, 0, 1, 1, "", 1, nullptr},
    {"Enable Channel 1", true, 1, 0, 1, 1, "", 1, nullptr},
    {"Enable Channel 2", true, 1, 0, 1, 1, "", 1, nullptr},
    {"Attack ch1", false, 10, 1, 100, 0.1, "ms", 2, "ms"},
    {"Release ch1", false, 10, 1, 100, 0.1, "ms", 2, "ms"},
    {"Threshold ch1", false, 0, -40, 0, 0.1, "dB", 2, "dB"},
    {"Ratio ch1", false, 2, 1, 100, 1, "-", 2, ""},
    {"Softness ch1", false, -2, -4, 0, 0.1, "-", 2, nullptr},
    {"Makeup Gain ch1", false, 0, 0, 40, 0.1, "-", 2, "dB"},
    {"Attack ch2", false, 10, 1, 100, 0.1, "ms", 2, "ms"},
    {"Release ch2", false, 10, 1, 100, 0.1, "ms", 2, "ms"},
    {"Threshold ch2", false, 0, -40, 0, 0.1, "dB", 2, "dB"},
    {"Ratio ch2", false, 2, 1, 100, 1, "-", 2, ""},
    {"Softness ch2", false, -2, -4, 0, 0.1, "-", 2, nullptr},
    {"Makeup Gain ch2", false, 0, 0, 40, 0.1, "-", 2, "dB"},
    {"Dry/Wet", false, 1, 0, 1, 0.01, "-", 1, nullptr},
}};
