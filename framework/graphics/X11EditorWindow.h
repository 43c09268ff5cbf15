#pragma once

#include <memory>

#include "framework/graphics/Rect.h"

class IGraphics;

// The editor surface shown in an X11 child window of the host's window, on a display connection
// of its own. Nothing here runs by itself: the host's run loop calls ProcessEvents when the
// connection's descriptor is readable and Tick 25 times a second, both on the host's UI thread.
// The host's window may be invalid or vanish at any time: every call keeps the X errors of its
// own requests from the host's error handler (X11ErrorTrap), Open then fails and Close still
// releases everything.
class X11EditorWindow {
public:
  explicit X11EditorWindow(IGraphics& graphics);
  ~X11EditorWindow();
  X11EditorWindow(const X11EditorWindow&) = delete;
  X11EditorWindow& operator=(const X11EditorWindow&) = delete;

  // Creates and maps a window of the surface's size inside `parent` (an X11 window id).
  bool Open(unsigned long parent);
  void Close();
  bool IsOpen() const;

  int ConnectionFd() const;  // -1 while closed
  unsigned long WindowId() const;

  // The surface's size changed (a new content scale): the window and its image follow.
  void Resize();
  // The scale when the host gives none: GDK_SCALE when it holds a whole number from 1 to 4.
  static double DesktopScale();

  void ProcessEvents();  // handles every queued X event
  void Tick();           // redraws what changed and shows it

  // Keys the host hands over itself (IPlugView::onKeyDown). True when used.
  bool HostKey(char16_t character, int virtualKey);

private:
  struct Impl;
  std::unique_ptr<Impl> mImpl;
};
