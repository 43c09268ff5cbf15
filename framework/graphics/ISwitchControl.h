#pragma once

#include "framework/graphics/IBitmapControl.h"

// Steps through its frames on every press, wrapping to the first after the last.
class ISwitchControl : public IBitmapControl {
public:
  ISwitchControl(IPlugBase* plug, int x, int y, int paramIdx, const FramedBitmap& bitmap,
                 int blendMethod = Blend::kAlpha)
      : IBitmapControl(plug, x, y, paramIdx, bitmap, blendMethod) {}

  void HandlePress(int x, int y, const MouseMods& mods) override;
  // A double click is one more press.
  void HandleDoubleClick(int x, int y, const MouseMods& mods) override { HandlePress(x, y, mods); }
};
