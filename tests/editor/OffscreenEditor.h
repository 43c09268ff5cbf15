#pragma once

#include <utility>
#include <vector>

#include "framework/graphics/Canvas.h"
#include "framework/graphics/IGraphics.h"
#include "plugin/GainReductionMeter.h"
#include "plugin/OrtelStereoCompressor.h"

// The editor drawn offscreen by the plug-in linked into the test, the picture a window must
// show: after the given normalised parameter values, at `scale`, with the meter showing
// `meterDb` dB of reduction on the first channel.
inline Canvas Offscreen(const std::vector<std::pair<int, double>>& normalized = {},
                        double scale = 1.0, double meterDb = 0.0) {
  OrtelStereoCompressor plug;
  plug.Initialize();
  for (const auto& [idx, n] : normalized) {
    plug.GetParam(idx)->SetNormalized(n);
    plug.OnParameterChange(idx);
  }
  IGraphics* g = GetEditor(plug);
  g->SetScale(scale);
  if (GainReductionMeter* meter = GainReductionMeter::In(*g)) meter->SetShownDb(0, meterDb);
  g->RefreshFromParams();
  const IGraphics::ScopedView view(*g);
  g->DrawAll();
  return g->GetCanvas();
}
