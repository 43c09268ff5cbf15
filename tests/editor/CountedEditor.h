#pragma once

#include "framework/graphics/IGraphics.h"
#include "plugin/OrtelStereoCompressor.h"
#include "tests/editor/RenderCounter.h"

// The compressor's editor in this process, with a counter over the attack knob's image that
// tells how often the knob was drawn: for the windows' redraw-policy tests.
struct CountedEditor {
  OrtelStereoCompressor plug;
  IGraphics* g = nullptr;
  RenderCounter* counter = nullptr;

  CountedEditor() {
    plug.Initialize();
    g = GetEditor(plug);
    counter = static_cast<RenderCounter*>(
        g->AddControl(new RenderCounter(&plug, Rect{180, 36, 190, 46})));
  }
  double Attack() { return plug.GetParam(ParamAttackCh1)->GetNormalized(); }
};
