#pragma once

#include "framework/graphics/IControl.h"

// A control turned by dragging: the whole height (or width) of its rectangle, times the
// gearing, sweeps the value from 0 to 1; Shift or Control makes it ten times finer.
class IKnobControl : public IControl {
public:
  enum class Direction { Horizontal, Vertical };
  static constexpr double kDefaultGearing = 4.0;

  IKnobControl(IPlugBase* plug, const Rect& rect, int paramIdx,
               Direction direction = Direction::Vertical, double gearing = kDefaultGearing,
               const Blend& blend = Blend{})
      : IControl(plug, rect, paramIdx, blend), gearing(gearing), mDirection(direction) {}

  void HandleDrag(int x, int y, int dx, int dy, const MouseMods& mods) override;

  double gearing;  // 4: four rectangle heights of drag sweep the value from 0 to 1

protected:
  Direction mDirection;
};
