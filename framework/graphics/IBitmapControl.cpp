#include "framework/graphics/IBitmapControl.h"

#include "framework/graphics/FrameForValue.h"
#include "framework/graphics/IGraphics.h"

IBitmapControl::IBitmapControl(IPlugBase* plug, int x, int y, int paramIdx,
                               const FramedBitmap& bitmap, int blendMethod)
    : IControl(plug, Rect{x, y, x + bitmap.FrameWidth(), y + bitmap.FrameHeight()}, paramIdx,
               Blend{blendMethod, 1.0f}),
      mBitmap(bitmap) {}

bool IBitmapControl::Render(IGraphics& graphics) {
  return graphics.DrawBitmapFrame(mBitmap, mRect, FrameForValue(GetValue(), mBitmap.frames),
                                  GetBlend());
}
