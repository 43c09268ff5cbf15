#pragma once

#include "framework/graphics/Canvas.h"
#include "tests/editor/OffscreenEditor.h"

// After the framework's and the plug-in's headers: Xlib's macros clash with them.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

// A press of the left button at the attack knob of channel 1 (184, 68) and a drag straight up
// by 64 pixels, a quarter of a knob's travel, in eight moves; the button stays down. Flushed.
inline void FakeAttackKnobDragUp(Display* d) {
  XTestFakeMotionEvent(d, DefaultScreen(d), 184, 68, CurrentTime);
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  for (int i = 1; i <= 8; ++i)
    XTestFakeMotionEvent(d, DefaultScreen(d), 184, 68 - 8 * i, CurrentTime);
  XFlush(d);
}

// The same drag, released at its end.
inline void FakeAttackKnobDrag(Display* d) {
  FakeAttackKnobDragUp(d);
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XFlush(d);
}

// The width x height pixels at (left, top) of the window, as the X server has them.
inline Canvas Screenshot(Display* d, Window w, int left, int top, int width = 645,
                         int height = 200) {
  Canvas c(width, height);
  XImage* img = XGetImage(d, w, left, top, static_cast<unsigned>(width),
                          static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (!img) return c;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      c.Row(y)[x] = static_cast<uint32_t>(XGetPixel(img, x, y) & 0xFFFFFF);
  XDestroyImage(img);
  return c;
}
