#include "framework/graphics/Win32EditorWindow.h"

#include <windows.h>
#include <windowsx.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "framework/graphics/EditorInput.h"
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

// The system's double-click time and distance (its rectangle's half, around the first press).
EditorInput::DoubleClick SystemDoubleClick() {
  const int slop = std::max(GetSystemMetrics(SM_CXDOUBLECLK), GetSystemMetrics(SM_CYDOUBLECLK)) / 2;
  return EditorInput::DoubleClick{static_cast<uint32_t>(GetDoubleClickTime()), slop};
}

// The window class belongs to the module holding its window procedure: this one.
HINSTANCE OwnInstance() {
  return static_cast<HINSTANCE>(OwnModule());
}

}  // namespace

struct Win32EditorWindow::Impl final : EditorInput::Platform, std::enable_shared_from_this<Impl> {
  IGraphics& graphics;
  IGraphics::ScopedView view;  // the surface's pixels, while the window is open
  EditorInput input;
  HWND window = nullptr;
  HWND parent = nullptr;
  HWND focusBefore = nullptr;
  bool haveFocus = false;  // taken for the value entry, to be given back
  InputScope scope;

  explicit Impl(IGraphics& g) : graphics(g), input(g, *this, SystemDoubleClick()) {}

  // EditorInput::Platform.
  void Present(const Rect& r) override {
    if (!window) return;
    RECT area{r.left, r.top, r.right, r.bottom};
    InvalidateRect(window, &area, FALSE);
  }
  // WM_PAINT comes once no input is queued: the batch's end. One pixel invalid is enough to
  // bring it; it is painted again as it is.
  void RedrawSoon() override {
    if (!window) return;
    RECT pixel{0, 0, 1, 1};
    InvalidateRect(window, &pixel, FALSE);
  }
  void Capture(bool on) override {
    if (!window) return;
    if (on)
      SetCapture(window);
    else if (GetCapture() == window)
      ReleaseCapture();
  }
  void Keyboard(bool on) override {
    if (!window) return;
    if (on) {
      if (GetFocus() != window) {
        focusBefore = GetFocus();
        SetFocus(window);
      }
      haveFocus = true;
    } else if (haveFocus) {
      haveFocus = false;
      if (GetFocus() == window)
        SetFocus(focusBefore && IsWindow(focusBefore) ? focusBefore : parent);
    }
  }

  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
      auto* create = reinterpret_cast<CREATESTRUCTW*>(lp);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* d = reinterpret_cast<Impl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!d) return DefWindowProcW(hwnd, msg, wp, lp);
    // Kept to the message's end: the host may close and destroy the window while it is handled.
    const std::shared_ptr<Impl> keep = d->weak_from_this().lock();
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
    // No CS_DBLCLKS: the shared input tells double clicks, with the system's time and distance.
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

  // Translates one message into the shared input's terms; false for the default handling.
  bool Handle(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
    const int x = GET_X_LPARAM(lp), y = GET_Y_LPARAM(lp);
    switch (msg) {
      case WM_PAINT: {
        // The end of a batch of input: what it changed is drawn into the canvas now, and added
        // to the area this paint shows.
        input.EndOfBatch();
        PAINTSTRUCT ps;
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
        input.Tick();
        return true;
      case WM_LBUTTONDOWN:
        input.Press(x, y, ModsOf(wp, true, false), static_cast<uint32_t>(GetMessageTime()));
        return true;
      case WM_RBUTTONDOWN:
        input.Press(x, y, ModsOf(wp, false, true), static_cast<uint32_t>(GetMessageTime()));
        return true;
      case WM_LBUTTONUP:
      case WM_RBUTTONUP: {
        const bool left = msg == WM_LBUTTONUP;
        input.Release(x, y, ModsOf(wp, left, !left));
        return true;
      }
      case WM_CAPTURECHANGED:
        input.CaptureLost();
        return true;
      case WM_MOUSEMOVE:
        input.Move(x, y, ModsOf(wp, (wp & MK_LBUTTON) != 0, (wp & MK_RBUTTON) != 0));
        return true;
      case WM_MOUSEWHEEL: {
        // Screen coordinates here; one notch is WHEEL_DELTA.
        POINT p{x, y};
        ScreenToClient(hwnd, &p);
        input.Wheel(p.x, p.y, ModsOf(GET_KEYSTATE_WPARAM(wp), false, false),
                    GET_WHEEL_DELTA_WPARAM(wp) / WHEEL_DELTA);
        return true;
      }
      case WM_KEYDOWN:
        if (!input.WantsKeyboard()) return false;
        if (wp == VK_RETURN)
          input.Key(IGraphics::Key::Enter);
        else if (wp == VK_BACK)
          input.Key(IGraphics::Key::Backspace);
        else if (wp == VK_ESCAPE)
          input.Key(IGraphics::Key::Escape);
        else
          return false;  // characters come as WM_CHAR
        return true;
      case WM_CHAR:
        if (!input.WantsKeyboard()) return false;
        if (wp >= 0x20 && wp < 0x7f)
          input.Key(IGraphics::Key::Character, static_cast<char>(wp));
        else if (wp != '\r' && wp != '\b' && wp != 0x1b)  // those came as WM_KEYDOWN
          input.Key(IGraphics::Key::Other);
        return true;
      case WM_GETDLGCODE:
        // Inside a host's dialog the keys reach the value entry, not the dialog's navigation.
        if (!input.WantsKeyboard()) return false;
        *result = DLGC_WANTALLKEYS | DLGC_WANTCHARS;
        return true;
      case WM_KILLFOCUS:
        haveFocus = false;
        input.FocusLost();
        return true;
      default:
        return false;
    }
  }
};

Win32EditorWindow::Win32EditorWindow(IGraphics& graphics)
    : mImpl(std::make_shared<Impl>(graphics)) {}

Win32EditorWindow::~Win32EditorWindow() {
  Close();
}

bool Win32EditorWindow::Open(void* parent) {
  Close();
  Impl& d = *mImpl;
  auto parentWindow = static_cast<HWND>(parent);
  if (!parentWindow || !IsWindow(parentWindow) || !Impl::RegisterClassOnce()) return false;
  d.parent = parentWindow;
  d.view = IGraphics::ScopedView(d.graphics);
  d.input.Opened();
  d.graphics.DrawAll();
  d.window = CreateWindowExW(0, kClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0,
                             d.graphics.Width(), d.graphics.Height(), parentWindow, nullptr,
                             OwnInstance(), &d);
  if (!d.window) {
    d.view.Close();
    return false;
  }
  SetTimer(d.window, kTimerId, IGraphics::kTickIntervalMs, nullptr);
  UpdateWindow(d.window);
  return true;
}

void Win32EditorWindow::Close() {
  Impl& d = *mImpl;
  if (!d.window) return;
  d.input.Closing();  // the value entry closes; mouse and keyboard are given back
  KillTimer(d.window, kTimerId);
  if (GetFocus() == d.window) SetFocus(d.parent);
  // Unhooked first: destruction messages must not reach a half-closed window's state.
  SetWindowLongPtrW(d.window, GWLP_USERDATA, 0);
  DestroyWindow(d.window);
  d.window = nullptr;
  d.focusBefore = nullptr;
  d.haveFocus = false;
  d.view.Close();
  // The scope stays: a host may close the view from inside a call the scope is running.
}

void Win32EditorWindow::Show() {
  Impl& d = *mImpl;
  if (!d.window) return;
  ShowWindow(d.window, SW_SHOWNA);
  SetTimer(d.window, kTimerId, IGraphics::kTickIntervalMs, nullptr);
}

void Win32EditorWindow::Hide() {
  Impl& d = *mImpl;
  if (!d.window) return;
  KillTimer(d.window, kTimerId);
  ShowWindow(d.window, SW_HIDE);
}

bool Win32EditorWindow::IsOpen() const {
  return mImpl->window != nullptr;
}

void* Win32EditorWindow::NativeWindow() const {
  return mImpl->window;
}

void Win32EditorWindow::Tick() {
  Impl& d = *mImpl;
  if (!d.window) return;
  d.input.Tick();
}

void Win32EditorWindow::SetScale(double scale) {
  Impl& d = *mImpl;
  const double before = d.graphics.Scale();
  d.graphics.SetScale(scale);
  if (!d.window || d.graphics.Scale() == before) return;
  SetWindowPos(d.window, nullptr, 0, 0, d.graphics.Width(), d.graphics.Height(),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(d.window, nullptr, FALSE);
}

bool Win32EditorWindow::HostKey(EditorKey key, char32_t character) {
  const std::shared_ptr<Impl> keep = mImpl;  // as in Proc
  Impl& d = *keep;
  if (!d.window) return d.graphics.OnHostKey(key, character);
  return d.input.HostKey(key, character);
}

void Win32EditorWindow::SetInputScope(InputScope scope) {
  mImpl->scope = std::move(scope);
}

double Win32EditorWindow::DesktopScale() {
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  return std::clamp(dpi / 96.0, 1.0, IGraphics::kMaxScale);
}

std::unique_ptr<EditorWindow> CreatePlatformEditorWindow(IGraphics& graphics) {
  return std::make_unique<Win32EditorWindow>(graphics);
}

double PlatformDesktopScale() {
  return Win32EditorWindow::DesktopScale();
}
