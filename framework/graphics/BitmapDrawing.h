#pragma once

#include "framework/graphics/Blend.h"
#include "framework/graphics/Canvas.h"
#include "framework/graphics/FramedBitmap.h"
#include "framework/graphics/Rect.h"

// Draws frame `frame` (1-based, clamped into the strip) of the bitmap at `dest`: the band of
// the strip starting at trunc(0.5 + height * (frame - 1) / frames), as large as `dest`.
// False when the bitmap has no image.
bool DrawBitmapFrame(Canvas& canvas, const FramedBitmap& bitmap, const Rect& dest, int frame,
                     const Blend& blend);
