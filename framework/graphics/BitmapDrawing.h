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

// The same at `scale` device pixels per editor pixel: dest is in editor pixels and lands on the
// device rectangle ScaledRect(dest, scale). The source is the 2x strip when the bitmap has one,
// else the 1x strip; it is copied when its size matches and resampled otherwise (an area average
// where it shrinks, bilinear where it grows), with premultiplied alpha so edges do not darken.
bool DrawBitmapFrameScaled(Canvas& canvas, const FramedBitmap& bitmap, const Rect& dest, int frame,
                           const Blend& blend, double scale);

// Editor pixels to device pixels: every edge rounded to the nearest device pixel, so that
// rectangles that touch still touch.
Rect ScaledRect(const Rect& r, double scale);
// The smallest device rectangle that covers the editor rectangle.
Rect CoveringRect(const Rect& r, double scale);
