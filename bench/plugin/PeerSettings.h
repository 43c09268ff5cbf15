#pragma once

// The compressor as the peer comparison sets it up: -20 dB threshold, 4:1, 10 ms attack and
// 100 ms release on both channels, 32-bit blocks of up to maxBlock frames.

#include <utility>

#include "plugin/OrtelStereoCompressor.h"

inline void PrepareWithPeerSettings(OrtelStereoCompressor& plug, int maxBlock, double rate) {
  plug.Initialize();
  plug.SetupProcessing(32, rate, maxBlock);
  const std::pair<int, double> settings[] = {
      {ParamThresholdCh1, -20}, {ParamRatioCh1, 4}, {ParamAttackCh1, 10}, {ParamReleaseCh1, 100},
      {ParamThresholdCh2, -20}, {ParamRatioCh2, 4}, {ParamAttackCh2, 10}, {ParamReleaseCh2, 100}};
  for (const auto& [idx, value] : settings) {
    plug.GetParam(idx)->Set(value);
    plug.OnParameterChange(idx);
  }
}
