#include "framework/graphics/Win32EditorWindow.h"

#include <windows.h>
#include <windowsx.h>

#include <algorithm>
#include <utility>

#include "framework/graphics/IGraphics.h"
#include "framework/graphics/Win32Resources.h"

namespace {

constexpr wchar_t kClassName[] = L"OrtelEditorWindow";
constexpr UINT_PTR kTimerId = 1;

MouseMods ModsOf(WPARAM keys, bool left, bool right) {
  MouseMods m;
  m.left = left;
  m.right = right;
  m.shift = (keys & MK_SHIFT) != 0;
  m.control = (keys & MK_CONTROL) != 0;
  m.alt = GetKeyState(VK_MENU) < 0;
  return m;
}

// The window class belongs to the module holding its window procedure: this one.
HINSTANCE OwnInstance() {
  return static_cast<HINSTANCE>(OwnModule());
}

}  // namespace

struct Win32EditorWindow::Impl {
  IGraphics& graphics;
  HWND window = nullptr;
  HWND parent = nullptr;
  HWND focusBefore = nullptr;
  InputScope scope;
  bool capturing = false;

  explicit Impl(IGraphics& g) : graphics(g) {}

  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
      auto* create = reinterpret_cast<CREATESTRUCTW*>(lp);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* d = reinterpret_cast<Impl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!d) return DefWindowProcW(hwnd, msg, wp, lp);
    LRESULT result = 0;
    bool handled = false;
    // No exception may leave a window procedure: the host's message loop is not ours.
    try {
      auto run = [&] { handled = d->Handle(hwnd, msg, wp, lp, &result); };
      if (d->scope && msg != WM_PAINT && msg != WM_NCCREATE)
        d->scope(run);
      else
        run();
    } catch (...) {}
    return handled ? result : DefWindowProcW(hwnd, msg, wp, lp);
  }

  static bool RegisterClassOnce() {
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof existing;
    if (GetClassInfoExW(OwnInstance(), kClassName, &existing)) return true;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &Proc;
    wc.hInstance = OwnInstance();
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    wc.lpszClassName = kClassName;
    return RegisterClassExW(&wc) != 0;
  }

  // The whole canvas each time: the paint DC clips it to what needs painting, and a source
  // rectangle inside a top-down DIB is read from the wrong rows by some GDI implementations.
  void Paint(HDC dc) {
    const Canvas& canvas = graphics.GetCanvas();
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = canvas.Width();
    info.bmiHeader.biHeight = -canvas.Height();  // top-down rows, 0x00RRGGBB as the canvas
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    StretchDIBits(dc, 0, 0, canvas.Width(), canvas.Height(), 0, 0, canvas.Width(), canvas.Height(),
                  canvas.Pixels().data(), &info, DIB_RGB_COLORS, SRCCOPY);
  }

  void Show(const Rect& r) {
    if (!window || !r.HasArea()) return;
    RECT area{r.left, r.top, r.right, r.bottom};
    InvalidateRect(window, &area, FALSE);
  }

  void AfterInput() {
    if (!window) return;
    if (graphics.WantsKeyboard()) {
      if (GetFocus() != window) {
        focusBefore = GetFocus();
        SetFocus(window);
      }
    } else if (GetFocus() == window) {
      SetFocus(focusBefore && IsWindow(focusBefore) ? focusBefore : parent);
    }
    Show(graphics.Tick());
  }

  bool Handle(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
    const int x = GET_X_LPARAM(lp), y = GET_Y_LPARAM(lp);
    switch (msg) {
      case WM_PAINT: {
        PAINTSTRUCT ps;
        // Shows the canvas as it is; the timer and the input draw into it.
        HDC dc = BeginPaint(hwnd, &ps);
        Paint(dc);
        EndPaint(hwnd, &ps);
        return true;
      }
      case WM_PRINTCLIENT:
        // Hosts' thumbnails and PrintWindow.
        Paint(reinterpret_cast<HDC>(wp));
        return true;
      case WM_ERASEBKGND:
        *result = 1;  // the paint covers every pixel
        return true;
      case WM_TIMER:
        if (wp != kTimerId) return false;
        Show(graphics.Tick());
        return true;
      case WM_LBUTTONDOWN:
        SetCapture(hwnd);
        capturing = true;
        graphics.OnMouseDown(x, y, ModsOf(wp, true, false));
        AfterInput();
        return true;
      case WM_LBUTTONDBLCLK:
        SetCapture(hwnd);
        capturing = true;
        graphics.OnMouseDoubleClick(x, y, ModsOf(wp, true, false));
        AfterInput();
        return true;
      case WM_RBUTTONDOWN:
        graphics.OnMouseDown(x, y, ModsOf(wp, false, true));
        AfterInput();
        return true;
      case WM_LBUTTONUP:
      case WM_RBUTTONUP: {
        const bool left = msg == WM_LBUTTONUP;
        if (left && capturing) {
          capturing = false;
          ReleaseCapture();
        }
        graphics.OnMouseUp(x, y, ModsOf(wp, left, !left));
        AfterInput();
        return true;
      }
      case WM_CAPTURECHANGED:
        capturing = false;
        return true;
      case WM_MOUSEMOVE:
        if (wp & (MK_LBUTTON | MK_RBUTTON)) {
          graphics.OnMouseDrag(x, y, ModsOf(wp, (wp & MK_LBUTTON) != 0, (wp & MK_RBUTTON) != 0));
          Show(graphics.Tick());
        }
        return true;
      case WM_MOUSEWHEEL: {
        // Screen coordinates here; one notch is WHEEL_DELTA.
        POINT p{x, y};
        ScreenToClient(hwnd, &p);
        const int notches = GET_WHEEL_DELTA_WPARAM(wp) / WHEEL_DELTA;
        if (notches != 0)
          graphics.OnMouseWheel(p.x, p.y, ModsOf(GET_KEYSTATE_WPARAM(wp), false, false), notches);
        Show(graphics.Tick());
        return true;
      }
      case WM_KEYDOWN:
        if (!graphics.WantsKeyboard()) return false;
        if (wp == VK_RETURN)
          graphics.OnKeyDown(IGraphics::Key::Enter);
        else if (wp == VK_BACK)
          graphics.OnKeyDown(IGraphics::Key::Backspace);
        else if (wp == VK_ESCAPE)
          graphics.OnKeyDown(IGraphics::Key::Escape);
        else
          return false;  // characters come as WM_CHAR
        AfterInput();
        return true;
      case WM_CHAR:
        if (!graphics.WantsKeyboard()) return false;
        if (wp >= 0x20 && wp < 0x7f)
          graphics.OnKeyDown(IGraphics::Key::Character, static_cast<char>(wp));
        else if (wp != '\r' && wp != '\b' && wp != 0x1b)
          graphics.OnKeyDown(IGraphics::Key::Other);
        AfterInput();
        return true;
      case WM_GETDLGCODE:
        // Inside a host's dialog the keys reach the value entry, not the dialog's navigation.
        if (!graphics.WantsKeyboard()) return false;
        *result = DLGC_WANTALLKEYS | DLGC_WANTCHARS;
        return true;
      case WM_KILLFOCUS:
        graphics.OnFocusLost();
        Show(graphics.Tick());
        return true;
      default:
        return false;
    }
  }
};

Win32EditorWindow::Win32EditorWindow(IGraphics& graphics)
    : mImpl(std::make_unique<Impl>(graphics)) {}

Win32EditorWindow::~Win32EditorWindow() {
  Close();
}

bool Win32EditorWindow::Open(void* parent, InputScope scope) {
  Close();
  Impl& d = *mImpl;
  auto parentWindow = static_cast<HWND>(parent);
  if (!parentWindow || !IsWindow(parentWindow) || !Impl::RegisterClassOnce()) return false;
  d.parent = parentWindow;
  d.scope = std::move(scope);
  d.graphics.DrawAll();
  d.window = CreateWindowExW(0, kClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0,
                             d.graphics.Width(), d.graphics.Height(), parentWindow, nullptr,
                             OwnInstance(), &d);
  if (!d.window) {
    d.scope = nullptr;
    return false;
  }
  SetTimer(d.window, kTimerId, IGraphics::kTickIntervalMs, nullptr);
  UpdateWindow(d.window);
  return true;
}

void Win32EditorWindow::Close() {
  Impl& d = *mImpl;
  if (!d.window) return;
  d.graphics.OnFocusLost();
  KillTimer(d.window, kTimerId);
  if (d.capturing) ReleaseCapture();
  if (GetFocus() == d.window) SetFocus(d.parent);
  // Unhooked first: destruction messages must not reach a half-closed window's state.
  SetWindowLongPtrW(d.window, GWLP_USERDATA, 0);
  DestroyWindow(d.window);
  d.window = nullptr;
  d.capturing = false;
  d.focusBefore = nullptr;
  // The scope stays: a host may close the view from inside a call the scope is running.
}

bool Win32EditorWindow::IsOpen() const {
  return mImpl->window != nullptr;
}

void* Win32EditorWindow::WindowHandle() const {
  return mImpl->window;
}

void Win32EditorWindow::Resize() {
  Impl& d = *mImpl;
  if (!d.window) return;
  SetWindowPos(d.window, nullptr, 0, 0, d.graphics.Width(), d.graphics.Height(),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(d.window, nullptr, FALSE);
}

double Win32EditorWindow::DesktopScale() {
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  return std::clamp(dpi / 96.0, 1.0, IGraphics::kMaxScale);
}

void Win32EditorWindow::Tick() {
  Impl& d = *mImpl;
  if (!d.window) return;
  d.Show(d.graphics.Tick());
}

bool Win32EditorWindow::HostKey(wchar_t character, int virtualKey) {
  Impl& d = *mImpl;
  const bool used = d.graphics.OnHostKey(character, virtualKey);
  d.AfterInput();
  return used;
}
