#pragma once

#include "framework/graphics/IControl.h"
#include "framework/graphics/IGraphics.h"

// A control that draws nothing and counts: its renders (whenever the area it covers is redrawn)
// and its animation calls (every tick). Greyed, so that input passes it by to what is under it.
class RenderCounter final : public IControl {
public:
  RenderCounter(IPlugBase* plug, const Rect& r) : IControl(plug, r) { SetGrayed(true); }
  bool Render(IGraphics&) override {
    ++renders;
    return true;
  }
  void Animate() override { ++animations; }
  int renders = 0;
  int animations = 0;
};
