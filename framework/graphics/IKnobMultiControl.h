#pragma once

#include "framework/graphics/FramedBitmap.h"
#include "framework/graphics/IKnobControl.h"

// A knob drawn from a strip of pre-rendered frames.
class IKnobMultiControl : public IKnobControl {
public:
  // Rectangle x, y, x + frame width, y + frame height.
  IKnobMultiControl(IPlugBase* plug, int x, int y, int paramIdx, const FramedBitmap& bitmap,
                    Direction direction = Direction::Vertical, double gearing = kDefaultGearing);

  bool Render(IGraphics& graphics) override;
  const FramedBitmap& GetBitmap() const { return mBitmap; }

protected:
  FramedBitmap mBitmap;
};
