#pragma once

#include <memory>

#include "framework/graphics/EditorWindow.h"

class IGraphics;

// The editor surface shown in a Win32 child window of the host's window. Messages come through
// the host's message loop; a 40 ms timer of the window's own ticks it. Everything runs on the
// thread that opened the window (the host's UI thread).
class Win32EditorWindow final : public EditorWindow {
public:
  explicit Win32EditorWindow(IGraphics& graphics);
  ~Win32EditorWindow() override;
  Win32EditorWindow(const Win32EditorWindow&) = delete;
  Win32EditorWindow& operator=(const Win32EditorWindow&) = delete;

  // `parent` is an HWND.
  bool Open(void* parent) override;
  void Close() override;
  bool IsOpen() const override;
  void Show() override;
  void Hide() override;
  void* NativeWindow() const override;  // the HWND, null while closed

  int ConnectionFd() const override { return -1; }  // messages come through the host's loop
  void ProcessEvents() override {}
  bool TicksItself() const override { return true; }
  void Tick() override;  // the timer's work

  void SetScale(double scale) override;
  bool HostKey(EditorKey key, char32_t character) override;
  void SetInputScope(InputScope scope) override;

  // The scale when the host gives none: the screen's logical pixels per inch over 96, which a
  // host that is not aware of per-monitor scaling sees for every screen.
  static double DesktopScale();

private:
  struct Impl;
  // Shared with the message being handled: a host may destroy the window from inside a
  // callback that handling made, and the handling must not return into freed memory.
  std::shared_ptr<Impl> mImpl;
};
