#pragma once

#include <windows.h>

#include <gtest/gtest.h>

// The host's own top-level window, with a client area of the given size, for the tests that
// embed the editor as a Windows host does. It is made on a desktop of the test's own: Wine makes
// its desktop window on this process's X server (the one xvfb-run started), whatever display the
// shared wineserver's first programs had. Null if it cannot be made.
inline HWND OpenHostWindow(const wchar_t* desktopName, int width, int height) {
  static HDESK desktop = CreateDesktopW(desktopName, nullptr, nullptr, 0, GENERIC_ALL, nullptr);
  if (desktop == nullptr || !SetThreadDesktop(desktop)) return nullptr;
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"OrtelTestHost";
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  RegisterClassW(&wc);
  RECT r{0, 0, width, height};
  AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
  HWND host = CreateWindowExW(0, L"OrtelTestHost", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                              r.right - r.left, r.bottom - r.top, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  if (host) SetForegroundWindow(host);
  return host;
}

// Whether the editor's child window has the size it should, as the host's layout sees it.
inline ::testing::AssertionResult HasClientSize(HWND window, int width, int height) {
  RECT client{};
  if (!GetClientRect(window, &client)) return ::testing::AssertionFailure() << "no window";
  if (client.right == width && client.bottom == height) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "client area " << client.right << " x " << client.bottom
                                       << ", wanted " << width << " x " << height;
}
