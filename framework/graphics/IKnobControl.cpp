#include "framework/graphics/IKnobControl.h"

void IKnobControl::HandleDrag(int, int, int dx, int dy, const MouseMods& mods) {
  double g = gearing;
  if (mods.Fine()) g *= 10.0;
  double v = GetValue();
  if (mDirection == Direction::Vertical)
    v += static_cast<double>(dy) / static_cast<double>(mRect.top - mRect.bottom) / g;
  else
    v += static_cast<double>(dx) / static_cast<double>(mRect.right - mRect.left) / g;
  SetValue(v);
  MarkDirty();
}
