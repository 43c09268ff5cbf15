#include "framework/graphics/IKnobMultiControl.h"

#include "framework/graphics/FrameForValue.h"
#include "framework/graphics/IGraphics.h"

IKnobMultiControl::IKnobMultiControl(IPlugBase* plug, int x, int y, int paramIdx,
                                     const FramedBitmap& bitmap, Direction direction,
                                     double gearing)
    : IKnobControl(plug, Rect{x, y, x + bitmap.FrameWidth(), y + bitmap.FrameHeight()}, paramIdx,
                   direction, gearing, Blend{Blend::kAlpha, 1.0f}),
      mBitmap(bitmap) {}

bool IKnobMultiControl::Render(IGraphics& graphics) {
  return graphics.DrawBitmapFrame(mBitmap, mRect, FrameForValue(GetValue(), mBitmap.frames),
                                  GetBlend());
}
