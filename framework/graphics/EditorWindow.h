#pragma once

#include <functional>
#include <memory>

#include "framework/graphics/EditorKey.h"

class IGraphics;

// The editor surface's window inside a host's window: the one contract through which every
// format's adapter shows the editor (the VST3 view, the LV2 UI, a CLAP gui extension). It knows
// no plug-in format; the platform's window (X11EditorWindow, Win32EditorWindow) implements it,
// translating native events into calls on the shared input part (EditorInput). Everything runs
// on the host's UI thread, the thread that opened the window:
//
//   std::unique_ptr<EditorWindow> w = CreatePlatformEditorWindow(graphics);
//   w->SetScale(scale);               // the host's content scale, before or while open
//   w->SetInputScope(scope);          // optional: wraps the window's input handling
//   w->Open(parent);                  // X11: the parent's window id; Windows: its HWND
//   w->Hide(); w->Show();             // while the host hides its window
//   ConnectionFd() >= 0: call ProcessEvents() whenever that descriptor is readable
//   !TicksItself(): call Tick() every IGraphics::kTickIntervalMs (Windows' window has a timer)
//   HostKey(...)                      // keys the host hands over itself
//   w->Close();                       // or destroy it: releases everything
//
// The window is the surface's size (IGraphics::Width/Height, device pixels) and never resizes
// itself otherwise: after SetScale the adapter tells the host the new size. A parent that is
// invalid makes Open fail; one the host destroys before Close is no error. Closing ends the
// gesture of a drag under way. A host may close or destroy the window from inside a callback
// its own event handling made (a begin or perform edit): the gesture ends then, the window is
// released once that handling has returned, and it cannot be opened again before.
class EditorWindow {
public:
  // Runs one piece of input handling, so that an adapter can mark its view as the one handling
  // input (a right press then asks the host for a menu on that view).
  using InputScope = std::function<void(const std::function<void()>&)>;

  virtual ~EditorWindow() = default;

  // Creates and shows a child window of the surface's size inside `parent`; false when the
  // parent cannot be used (nothing is left open then).
  virtual bool Open(void* parent) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // While the host hides its window: ours is unmapped (and, where it has one, its timer stops);
  // Show maps it again and redraws. Open windows start shown.
  virtual void Show() = 0;
  virtual void Hide() = 0;
  // The window itself, null while closed: X11 its window id (as a pointer-sized integer),
  // Windows its HWND.
  virtual void* NativeWindow() const = 0;

  // The descriptor to watch for ProcessEvents; -1 where events come another way (Windows: the
  // host's message loop) or while closed.
  virtual int ConnectionFd() const = 0;
  virtual void ProcessEvents() = 0;
  // Whether the window runs its own timer for Tick (Windows); if not, the adapter calls it.
  virtual bool TicksItself() const = 0;
  // Handles what is queued, then redraws what changed (a parameter, the meter) and shows it.
  virtual void Tick() = 0;

  // Device pixels per editor pixel, 1 to 4: the surface and, while open, the window follow.
  virtual void SetScale(double scale) = 0;
  // A key the host hands over itself, in the editor's terms (the adapter translates the host's
  // codes): the key and, for EditorKey::Character, its character. True when used.
  virtual bool HostKey(EditorKey key, char32_t character) = 0;
  virtual void SetInputScope(InputScope scope) = 0;
};

// The window of the platform the build compiles: X11 on Linux, Win32 on Windows.
std::unique_ptr<EditorWindow> CreatePlatformEditorWindow(IGraphics& graphics);
// The scale when the host gives none: the desktop's own setting (see the platform's window).
double PlatformDesktopScale();
