#pragma once

#include "framework/graphics/FramedBitmap.h"
#include "framework/graphics/IControl.h"

// Shows the frame of its strip that matches its value; the editor's background is one.
class IBitmapControl : public IControl {
public:
  // Rectangle x, y, x + frame width, y + frame height.
  IBitmapControl(IPlugBase* plug, int x, int y, int paramIdx, const FramedBitmap& bitmap,
                 int blendMethod = Blend::kAlpha);
  IBitmapControl(IPlugBase* plug, int x, int y, const FramedBitmap& bitmap,
                 int blendMethod = Blend::kAlpha)
      : IBitmapControl(plug, x, y, -1, bitmap, blendMethod) {}

  bool Render(IGraphics& graphics) override;
  const FramedBitmap& GetBitmap() const { return mBitmap; }

protected:
  FramedBitmap mBitmap;
};
