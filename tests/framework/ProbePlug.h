#pragma once

#include <stdexcept>
#include <utility>
#include <vector>

#include "framework/IPlugAdapterCore.h"

// A small plug-in that records what the framework does to it. Its ProcessBlock writes
// 2 x input + channel, so processed output is told apart from a bypass copy.
class ProbePlug : public IPlugAdapterCore {
public:
  enum { ParamSwitch, ParamLevel, ParamMix, ParamCount };

  explicit ProbePlug(int nPresets = 1, const char* channelIO = "2-2")
      : IPlugAdapterCore(IPlugConfig{ParamCount, nPresets, channelIO, 0, "Probe", "Probe", "Tests",
                                     0x10000, 0x50726F62, 0x54657374}) {
    DefineSwitchParameter("Switch", false);
    DefineContinuousParameter("Level", -10.0, -40.0, 0.0, 0.1, "dB");
    SetParameterShape(2.0);
    DefineContinuousParameter("Mix", 1.0, 0.0, 1.0, 0.01, "-");
    StoreDefaultPreset();
  }

  void OnReset() override { ++resets; }
  void OnParameterChange(int idx) override {
    ScopedLock lock(*this);  // re-entered by every caller that already holds it
    changes.push_back(idx);
    valuesSeen.push_back(GetParamValue(idx));
  }
  void ProcessBlock(double** inputs, double** outputs, int nFrames) override {
    if (throwOnProcess) throw std::runtime_error("probe failure");
    blockSizes.push_back(nFrames);
    for (int c = 0; c < NOutChannels(); ++c)
      for (int i = 0; i < nFrames; ++i) outputs[c][i] = 2.0 * inputs[c][i] + c;
  }

  std::vector<int> changes;
  std::vector<double> valuesSeen;
  std::vector<int> blockSizes;
  int resets = 0;
  bool throwOnProcess = false;
};

// An editor surface that records what the framework pushes to it.
class RecordingSurface : public IEditorSurface {
public:
  void SetParameterFromPlug(int idx, double normalized) override {
    pushed.emplace_back(idx, normalized);
  }
  void RefreshFromParams() override { ++refreshes; }
  std::vector<std::pair<int, double>> pushed;
  int refreshes = 0;
};
