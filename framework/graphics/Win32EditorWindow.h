#pragma once

#include <functional>
#include <memory>

class IGraphics;

// The editor surface shown in a Win32 child window of the host's window. Messages come through
// the host's message loop; a 40 ms timer of the window's own redraws what changed. Everything
// runs on the thread that opened the window (the host's UI thread).
class Win32EditorWindow {
public:
  // Runs one piece of input handling; lets the view mark itself as the one handling input.
  using InputScope = std::function<void(const std::function<void()>&)>;

  explicit Win32EditorWindow(IGraphics& graphics);
  ~Win32EditorWindow();
  Win32EditorWindow(const Win32EditorWindow&) = delete;
  Win32EditorWindow& operator=(const Win32EditorWindow&) = delete;

  // Creates and shows a window of the surface's size inside `parent` (an HWND).
  bool Open(void* parent, InputScope scope = {});
  void Close();
  bool IsOpen() const;
  void* WindowHandle() const;  // the HWND, null while closed

  // The surface's size changed (a new content scale): the window follows.
  void Resize();
  // The scale when the host gives none: the screen's logical pixels per inch over 96, which a
  // host that is not aware of per-monitor scaling sees for every screen.
  static double DesktopScale();

  void Tick();  // redraws what changed and shows it (the timer's work)

  // Keys the host hands over itself (IPlugView::onKeyDown). True when used.
  bool HostKey(wchar_t character, int virtualKey);

private:
  struct Impl;
  std::unique_ptr<Impl> mImpl;
};
