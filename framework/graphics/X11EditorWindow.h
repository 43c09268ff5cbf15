#pragma once

#include <memory>

#include "framework/graphics/EditorWindow.h"

class IGraphics;

// The editor surface shown in an X11 child window of the host's window, on a display connection
// of its own. Nothing here runs by itself: the host's run loop calls ProcessEvents when the
// connection's descriptor is readable and Tick 25 times a second, both on the host's UI thread.
// The host's window may be invalid or vanish at any time: every call keeps the X errors of its
// own requests from the host's error handler (X11ErrorTrap), Open then fails and Close still
// releases everything. Close (or the destructor) called from inside the window's own event
// handling, by a host answering a callback, ends the gestures at once and releases the window
// once that handling has returned.
class X11EditorWindow final : public EditorWindow {
public:
  explicit X11EditorWindow(IGraphics& graphics);
  ~X11EditorWindow() override;
  X11EditorWindow(const X11EditorWindow&) = delete;
  X11EditorWindow& operator=(const X11EditorWindow&) = delete;

  // `parent` is an X11 window id.
  bool Open(void* parent) override;
  void Close() override;
  bool IsOpen() const override;
  void Show() override;
  void Hide() override;
  void* NativeWindow() const override;
  unsigned long WindowId() const;  // 0 while closed

  int ConnectionFd() const override;  // -1 while closed
  void ProcessEvents() override;      // handles every queued X event, then redraws input
  bool TicksItself() const override { return false; }
  void Tick() override;

  void SetScale(double scale) override;
  bool HostKey(EditorKey key, char32_t character) override;
  void SetInputScope(InputScope scope) override;

  // The scale when the host gives none: GDK_SCALE when it holds a whole number from 1 to 4.
  static double DesktopScale();

private:
  struct Impl;
  // Shared with the event handling under way: a host may close or destroy the window from
  // inside a callback that handling made, and the handling must not return into freed memory.
  std::shared_ptr<Impl> mImpl;
};
