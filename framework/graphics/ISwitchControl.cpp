#include "framework/graphics/ISwitchControl.h"

void ISwitchControl::HandlePress(int, int, const MouseMods&) {
  double v = GetValue();
  if (mBitmap.frames > 1)
    v += 1.0 / static_cast<double>(mBitmap.frames - 1);
  else
    v += 1.0;
  if (v > 1.001) v = 0.0;
  SetValue(v);
  MarkDirty();
}
