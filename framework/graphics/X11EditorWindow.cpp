#include "framework/graphics/X11EditorWindow.h"

// Before Xlib, whose macros (None, Status, ...) would break the framework's headers.
#include "framework/graphics/EditorInput.h"
#include "framework/graphics/IGraphics.h"
#include "framework/graphics/X11ErrorTrap.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/keysym.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// Two presses of the first button this close in time and place make a double click: X11 has
// no setting of its own for it.
constexpr EditorInput::DoubleClick kDoubleClick{400, 4};

constexpr long kEventMask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            FocusChangeMask | StructureNotifyMask;

MouseMods ModsOf(unsigned int state, bool left, bool right) {
  MouseMods m;
  m.left = left;
  m.right = right;
  m.shift = (state & ShiftMask) != 0;
  m.control = (state & ControlMask) != 0;
  m.alt = (state & Mod1Mask) != 0;
  return m;
}

}  // namespace

struct X11EditorWindow::Impl final : EditorInput::Platform {
  IGraphics& graphics;
  IGraphics::ScopedView view;  // the surface's pixels, while the window is open
  EditorInput input;
  InputScope scope;
  Display* display = nullptr;
  Window window = 0;
  Window parent = 0;
  GC gc = nullptr;
  Visual* visual = nullptr;
  int depth = 0;
  XImage* image = nullptr;
  XShmSegmentInfo shm{};
  bool useShm = false;
  bool directPixels = false;    // the image's pixel layout is the canvas's, but for alpha
  unsigned long alphaBits = 0;  // a 32-bit visual's bits no colour uses (alpha): all set
  bool mapped = false;
  bool windowGone = false;  // destroyed with the host's window: nothing to ask of it any more
  int handling = 0;         // depth of the event handling under way
  bool closeDue = false;    // closed from inside it: released when it returns

  Window focusBefore = None;
  bool haveFocus = false;
  bool takesKeys = false;  // KeyPress selected: only while the value entry is open

  explicit Impl(IGraphics& g) : graphics(g), input(g, *this, kDoubleClick) {}

  // EditorInput::Platform.
  void Present(const Rect& area) override { Show(area); }
  // ProcessEvents ends every batch of events with EndOfBatch.
  void RedrawSoon() override {}
  // The server's implicit grab keeps the pointer from a press to its release.
  void Capture(bool) override {}
  void Keyboard(bool on) override {
    if (!display) return;
    if (on) {
      SelectKeys(true);
      TakeFocus();
    } else {
      GiveFocusBack();
      SelectKeys(false);
    }
  }

  bool CreateImage() {
    const int w = graphics.Width(), h = graphics.Height();
    char* name = DisplayString(display);
    const bool local = name && (name[0] == ':' || std::strncmp(name, "unix:", 5) == 0);
    if (local && XShmQueryExtension(display)) {
      image = XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &shm,
                              static_cast<unsigned>(w), static_cast<unsigned>(h));
      if (image) {
        shm.shmid =
            shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * h, IPC_CREAT | 0600);
        if (shm.shmid >= 0) {
          shm.shmaddr = image->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
          shm.readOnly = False;
          if (shm.shmaddr != reinterpret_cast<char*>(-1)) {
            // A server that cannot reach the segment answers the attach with an error; the
            // errors of earlier requests are answered before, so that they are not taken for it.
            XSync(display, False);
            X11ErrorTrap attach(display);
            const Status ok = XShmAttach(display, &shm);
            const bool failed = attach.SyncFailed();
            // Marked for removal now: the segment goes away with the last detach, even after a
            // crash.
            shmctl(shm.shmid, IPC_RMID, nullptr);
            if (ok && !failed) {
              useShm = true;
              return true;
            }
            shmdt(shm.shmaddr);
          } else {
            shmctl(shm.shmid, IPC_RMID, nullptr);
          }
        }
        image->data = nullptr;
        XDestroyImage(image);
        image = nullptr;
      }
    }
    image = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                         static_cast<unsigned>(w), static_cast<unsigned>(h), 32, 0);
    if (!image) return false;
    image->data =
        static_cast<char*>(std::calloc(static_cast<size_t>(image->bytes_per_line) * h, 1));
    return image->data != nullptr;
  }

  void DestroyImage() {
    if (!image) return;
    if (useShm) {
      XShmDetach(display, &shm);
      XSync(display, False);
      shmdt(shm.shmaddr);
      image->data = nullptr;
    }
    XDestroyImage(image);  // frees calloc'd data
    image = nullptr;
    useShm = false;
  }

  void Show(const Rect& area) {
    if (!image || !mapped) return;
    const Rect r = area.Intersection(graphics.GetCanvas().Bounds());
    if (!r.HasArea()) return;
    const Canvas& canvas = graphics.GetCanvas();
    for (int y = r.top; y < r.bottom; ++y) {
      const uint32_t* src = canvas.Row(y);
      char* row = image->data + static_cast<size_t>(y) * image->bytes_per_line +
                  static_cast<size_t>(r.left) * 4;
      if (directPixels && alphaBits == 0) {
        std::memcpy(row, src + r.left, static_cast<size_t>(r.Width()) * 4);
      } else if (directPixels) {
        // A compositing manager reads the top byte as alpha: the editor is opaque.
        const auto alpha = static_cast<uint32_t>(alphaBits);
        for (int x = r.left; x < r.right; ++x) {
          const uint32_t p = src[x] | alpha;
          std::memcpy(row + static_cast<size_t>(x - r.left) * 4, &p, 4);
        }
      } else {
        for (int x = r.left; x < r.right; ++x) {
          const uint32_t p = src[x];
          const unsigned long pixel = Scale(Canvas::Red(p), visual->red_mask) |
                                      Scale(Canvas::Green(p), visual->green_mask) |
                                      Scale(Canvas::Blue(p), visual->blue_mask) | alphaBits;
          XPutPixel(image, x, y, pixel);
        }
      }
    }
    if (useShm) {
      XShmPutImage(display, window, gc, image, r.left, r.top, r.left, r.top,
                   static_cast<unsigned>(r.Width()), static_cast<unsigned>(r.Height()), False);
      XSync(display, False);  // the server has read the segment before we write it again
    } else {
      XPutImage(display, window, gc, image, r.left, r.top, r.left, r.top,
                static_cast<unsigned>(r.Width()), static_cast<unsigned>(r.Height()));
      XFlush(display);
    }
  }

  static unsigned long Scale(uint8_t v, unsigned long mask) {
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    const unsigned long max = mask >> shift;
    return ((static_cast<unsigned long>(v) * max + 127) / 255) << shift;
  }

  void TakeFocus() {
    if (haveFocus) return;
    int revert = 0;
    XGetInputFocus(display, &focusBefore, &revert);
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    haveFocus = true;
  }

  void GiveFocusBack() {
    if (!haveFocus) return;
    haveFocus = false;
    Window current = None;
    int revert = 0;
    XGetInputFocus(display, &current, &revert);
    if (current == window)
      XSetInputFocus(display,
                     focusBefore != None && focusBefore != PointerRoot ? focusBefore : parent,
                     RevertToParent, CurrentTime);
  }

  // Without KeyPress selected, keys typed with the pointer over the editor go on to the host's
  // window as if the editor were not there.
  void SelectKeys(bool on) {
    if (on == takesKeys || !window) return;
    XSelectInput(display, window, kEventMask | (on ? KeyPressMask : 0));
    takesKeys = on;
  }

  // Our window inside `parent`, with its graphics context and image; false when the parent
  // cannot be used. Inside an error trap: a failed request is found by the caller's sync.
  bool Create(Window parentWindow) {
    XWindowAttributes pa{};
    if (!XGetWindowAttributes(display, parentWindow, &pa)) return false;
    parent = parentWindow;
    visual = pa.visual;
    depth = pa.depth;
    directPixels = visual->c_class == TrueColor && (depth == 24 || depth == 32) &&
                   visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00 &&
                   visual->blue_mask == 0xFF;
    alphaBits = depth == 32
                    ? 0xFFFFFFFFul & ~(visual->red_mask | visual->green_mask | visual->blue_mask)
                    : 0;

    XSetWindowAttributes wa{};
    wa.event_mask = kEventMask;
    takesKeys = false;
    wa.background_pixmap = None;
    wa.colormap = pa.colormap;
    wa.border_pixel = 0;
    window = XCreateWindow(display, parentWindow, 0, 0, static_cast<unsigned>(graphics.Width()),
                           static_cast<unsigned>(graphics.Height()), 0, depth, InputOutput, visual,
                           CWEventMask | CWBackPixmap | CWColormap | CWBorderPixel, &wa);
    if (!window) return false;
    gc = XCreateGC(display, window, 0, nullptr);
    if (!CreateImage() || (image->byte_order != LSBFirst && directPixels)) directPixels = false;
    if (!image) return false;
    if (image->bits_per_pixel != 32) directPixels = false;
    XMapWindow(display, window);
    return true;
  }

  // Translates one X event into the shared input's terms.
  void Handle(XEvent& ev) {
    switch (ev.type) {
      case Expose:
        input.Exposed(Rect{ev.xexpose.x, ev.xexpose.y, ev.xexpose.x + ev.xexpose.width,
                           ev.xexpose.y + ev.xexpose.height});
        break;
      case MapNotify:
        mapped = true;
        break;
      case UnmapNotify:
        mapped = false;
        break;
      case DestroyNotify:
        if (ev.xdestroywindow.window == window) {
          mapped = false;
          windowGone = true;
        }
        break;
      case ButtonPress: {
        const XButtonEvent& b = ev.xbutton;
        if (b.button == Button4 || b.button == Button5)
          input.Wheel(b.x, b.y, ModsOf(b.state, false, false), b.button == Button4 ? 1 : -1);
        else if (b.button == Button1 || b.button == Button3)
          input.Press(b.x, b.y, ModsOf(b.state, b.button == Button1, b.button == Button3),
                      static_cast<uint32_t>(b.time));
        break;
      }
      case ButtonRelease: {
        const XButtonEvent& b = ev.xbutton;
        if (b.button == Button1 || b.button == Button3)
          input.Release(b.x, b.y, ModsOf(b.state, b.button == Button1, b.button == Button3));
        break;
      }
      case MotionNotify: {
        const XMotionEvent& m = ev.xmotion;
        input.Move(m.x, m.y,
                   ModsOf(m.state, (m.state & Button1Mask) != 0, (m.state & Button3Mask) != 0));
        break;
      }
      case KeyPress: {
        // Selected only while the value entry is open.
        char text[8] = {};
        KeySym sym = NoSymbol;
        const int n = XLookupString(&ev.xkey, text, sizeof text - 1, &sym, nullptr);
        if (sym == XK_Return || sym == XK_KP_Enter)
          input.Key(IGraphics::Key::Enter);
        else if (sym == XK_BackSpace)
          input.Key(IGraphics::Key::Backspace);
        else if (sym == XK_Escape)
          input.Key(IGraphics::Key::Escape);
        else if (n == 1 && static_cast<unsigned char>(text[0]) >= 0x20 &&
                 static_cast<unsigned char>(text[0]) < 0x7f)
          input.Key(IGraphics::Key::Character, text[0]);
        else
          input.Key(IGraphics::Key::Other);
        break;
      }
      case FocusOut:
        // Only a real move of the keyboard focus elsewhere closes the value entry; grabs, focus
        // moving to a child and the pointer-root bookkeeping do not.
        if (ev.xfocus.mode != NotifyGrab && ev.xfocus.mode != NotifyUngrab &&
            ev.xfocus.detail != NotifyInferior && ev.xfocus.detail != NotifyPointer) {
          haveFocus = false;
          SelectKeys(false);
          input.FocusLost();
        }
        break;
      default:
        break;
    }
  }

  // Every queued event, then the batch's one redraw; events after a close stay unread.
  void DrainEvents() {
    while (!closeDue && XPending(display) > 0) {
      XEvent ev;
      XNextEvent(display, &ev);
      Handle(ev);
    }
    input.EndOfBatch();
  }

  // The events, inside the adapter's input scope if it set one.
  void ProcessEvents() {
    X11ErrorTrap trap(display);
    if (scope)
      scope([&] { DrainEvents(); });
    else
      DrainEvents();
  }

  // Marks a piece of event handling: a close asked for inside it is carried out at its end.
  class Handling {
  public:
    explicit Handling(Impl& impl) : mImpl(impl) { ++mImpl.handling; }
    ~Handling() {
      if (--mImpl.handling == 0 && mImpl.closeDue) mImpl.CloseNow();
    }
    Handling(const Handling&) = delete;
    Handling& operator=(const Handling&) = delete;

  private:
    Impl& mImpl;
  };

  void Close() {
    if (!display) return;
    if (handling > 0) {
      // The gestures end now, while the host still listens; the window goes when the handling
      // that called us has returned.
      if (!closeDue) {
        closeDue = true;
        X11ErrorTrap trap(display);
        input.Closing();
      }
      return;
    }
    CloseNow();
  }

  void CloseNow() {
    if (!display) return;
    {
      // The host may have destroyed its window, and ours with it, before closing us: what
      // fails then fails quietly.
      X11ErrorTrap trap(display);
      input.Closing();
      DestroyImage();
      if (gc) XFreeGC(display, gc);
      if (window && !windowGone) XDestroyWindow(display, window);
      XSync(display, False);
      trap.ConnectionClosing();
      XCloseDisplay(display);
    }
    display = nullptr;
    window = 0;
    gc = nullptr;
    mapped = false;
    windowGone = false;
    haveFocus = false;
    takesKeys = false;
    closeDue = false;
    view.Close();
  }

  bool Open() const { return display != nullptr && !closeDue; }

  // The surface's size changed: the window and its image follow.
  void Resize() {
    X11ErrorTrap trap(display);
    DestroyImage();
    XResizeWindow(display, window, static_cast<unsigned>(graphics.Width()),
                  static_cast<unsigned>(graphics.Height()));
    if (!CreateImage()) return;  // Show draws nothing without an image
    graphics.DrawAll();
    Show(graphics.GetCanvas().Bounds());
    XFlush(display);
  }
};

X11EditorWindow::X11EditorWindow(IGraphics& graphics) : mImpl(std::make_shared<Impl>(graphics)) {}

X11EditorWindow::~X11EditorWindow() {
  Close();
}

bool X11EditorWindow::Open(void* parent) {
  Impl& d = *mImpl;
  if (d.handling > 0) return false;  // not from inside our own event handling
  Close();
  const auto parentWindow = static_cast<Window>(reinterpret_cast<uintptr_t>(parent));
  if (!parentWindow) return false;
  d.display = XOpenDisplay(nullptr);
  if (!d.display) return false;
  bool opened = false;
  {
    // A stale or foreign id, or a window destroyed while we build ours, makes one of these
    // requests fail: the window is then not opened, and the host's error handler hears nothing.
    X11ErrorTrap trap(d.display);
    opened = d.Create(parentWindow) && !trap.SyncFailed();
  }
  if (!opened) {
    Close();
    return false;
  }
  d.view = IGraphics::ScopedView(d.graphics);
  d.input.Opened();
  d.graphics.DrawAll();
  return true;
}

void X11EditorWindow::Close() {
  mImpl->Close();
}

void X11EditorWindow::Show() {
  Impl& d = *mImpl;
  if (!d.display || d.windowGone) return;
  X11ErrorTrap trap(d.display);
  XMapWindow(d.display, d.window);  // its Expose events bring the picture back
  XFlush(d.display);
}

void X11EditorWindow::Hide() {
  Impl& d = *mImpl;
  if (!d.display || d.windowGone) return;
  X11ErrorTrap trap(d.display);
  XUnmapWindow(d.display, d.window);
  XFlush(d.display);
}

bool X11EditorWindow::IsOpen() const {
  return mImpl->Open();
}

void* X11EditorWindow::NativeWindow() const {
  return reinterpret_cast<void*>(static_cast<uintptr_t>(WindowId()));
}

unsigned long X11EditorWindow::WindowId() const {
  return mImpl->Open() ? mImpl->window : 0;
}

int X11EditorWindow::ConnectionFd() const {
  return mImpl->Open() ? ConnectionNumber(mImpl->display) : -1;
}

// The handlers below hold the Impl themselves and touch nothing else of this object once the
// handling has started: the host may destroy the window from inside it.
void X11EditorWindow::ProcessEvents() {
  const std::shared_ptr<Impl> keep = mImpl;
  Impl& d = *keep;
  if (!d.Open()) return;
  const Impl::Handling handling(d);
  d.ProcessEvents();
}

void X11EditorWindow::Tick() {
  const std::shared_ptr<Impl> keep = mImpl;
  Impl& d = *keep;
  if (!d.Open()) return;
  const Impl::Handling handling(d);
  X11ErrorTrap trap(d.display);
  d.ProcessEvents();
  if (!d.closeDue) d.input.Tick();
}

void X11EditorWindow::SetScale(double scale) {
  Impl& d = *mImpl;
  const double before = d.graphics.Scale();
  d.graphics.SetScale(scale);
  if (d.display && d.graphics.Scale() != before) d.Resize();
}

bool X11EditorWindow::HostKey(EditorKey key, char32_t character) {
  const std::shared_ptr<Impl> keep = mImpl;
  Impl& d = *keep;
  if (!d.Open()) return d.graphics.OnHostKey(key, character);
  const Impl::Handling handling(d);
  X11ErrorTrap trap(d.display);
  const bool used = d.input.HostKey(key, character);
  if (!d.closeDue) d.input.EndOfBatch();  // a batch of its own: no event of ours follows it
  return used;
}

void X11EditorWindow::SetInputScope(InputScope scope) {
  mImpl->scope = std::move(scope);
}

double X11EditorWindow::DesktopScale() {
  // GDK_SCALE: the whole-number scale a user sets for X11 programs on a high-density screen.
  const char* text = std::getenv("GDK_SCALE");
  if (!text) return 1.0;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  return end != text && *end == '\0' && v >= 1 && v <= 4 ? static_cast<double>(v) : 1.0;
}

std::unique_ptr<EditorWindow> CreatePlatformEditorWindow(IGraphics& graphics) {
  return std::make_unique<X11EditorWindow>(graphics);
}

double PlatformDesktopScale() {
  return X11EditorWindow::DesktopScale();
}
