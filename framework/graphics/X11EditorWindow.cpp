#include "framework/graphics/X11EditorWindow.h"

// Before Xlib, whose macros (None, Status, ...) would break the framework's headers.
#include "framework/graphics/IGraphics.h"
#include "framework/graphics/X11ErrorTrap.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/keysym.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>
#include <cstring>

namespace {

// Two presses of the first button this close in time and place make a double click.
constexpr Time kDoubleClickMs = 400;
constexpr int kDoubleClickSlop = 4;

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

struct X11EditorWindow::Impl {
  IGraphics& graphics;
  Display* display = nullptr;
  Window window = 0;
  Window parent = 0;
  GC gc = nullptr;
  Visual* visual = nullptr;
  int depth = 0;
  XImage* image = nullptr;
  XShmSegmentInfo shm{};
  bool useShm = false;
  bool directPixels = false;  // the image's pixel layout is the canvas's
  bool mapped = false;
  bool windowGone = false;  // destroyed with the host's window: nothing to ask of it any more

  Time lastPressTime = 0;
  int lastPressX = -100, lastPressY = -100;
  Window focusBefore = None;
  bool haveFocus = false;
  bool takesKeys = false;  // KeyPress selected: only while the value entry is open

  explicit Impl(IGraphics& g) : graphics(g) {}

  // The double-click distance grows with the content scale, as everything else does.
  int Slop() const { return static_cast<int>(kDoubleClickSlop * graphics.Scale() + 0.5); }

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
      if (directPixels) {
        std::memcpy(image->data + static_cast<size_t>(y) * image->bytes_per_line +
                        static_cast<size_t>(r.left) * 4,
                    src + r.left, static_cast<size_t>(r.Width()) * 4);
      } else {
        for (int x = r.left; x < r.right; ++x) {
          const uint32_t p = src[x];
          const unsigned long pixel = Scale(Canvas::Red(p), visual->red_mask) |
                                      Scale(Canvas::Green(p), visual->green_mask) |
                                      Scale(Canvas::Blue(p), visual->blue_mask);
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

  void AfterInput() {
    if (graphics.WantsKeyboard()) {
      SelectKeys(true);
      TakeFocus();
    } else {
      GiveFocusBack();
      SelectKeys(false);
    }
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

  void Handle(XEvent& ev) {
    switch (ev.type) {
      case Expose: {
        graphics.Tick();
        Show(Rect{ev.xexpose.x, ev.xexpose.y, ev.xexpose.x + ev.xexpose.width,
                  ev.xexpose.y + ev.xexpose.height});
        break;
      }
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
        if (b.button == Button4 || b.button == Button5) {
          graphics.OnMouseWheel(b.x, b.y, ModsOf(b.state, false, false),
                                b.button == Button4 ? 1 : -1);
        } else if (b.button == Button1) {
          const bool dbl = b.time - lastPressTime <= kDoubleClickMs &&
                           std::abs(b.x - lastPressX) <= Slop() &&
                           std::abs(b.y - lastPressY) <= Slop();
          const MouseMods mods = ModsOf(b.state, true, false);
          if (dbl) {
            lastPressTime = 0;
            graphics.OnMouseDoubleClick(b.x, b.y, mods);
          } else {
            lastPressTime = b.time;
            lastPressX = b.x;
            lastPressY = b.y;
            graphics.OnMouseDown(b.x, b.y, mods);
          }
        } else if (b.button == Button3) {
          graphics.OnMouseDown(b.x, b.y, ModsOf(b.state, false, true));
        }
        AfterInput();
        break;
      }
      case ButtonRelease: {
        const XButtonEvent& b = ev.xbutton;
        if (b.button == Button1 || b.button == Button3)
          graphics.OnMouseUp(b.x, b.y, ModsOf(b.state, b.button == Button1, b.button == Button3));
        AfterInput();
        break;
      }
      case MotionNotify: {
        const XMotionEvent& m = ev.xmotion;
        if (m.state & (Button1Mask | Button3Mask))
          graphics.OnMouseDrag(
              m.x, m.y,
              ModsOf(m.state, (m.state & Button1Mask) != 0, (m.state & Button3Mask) != 0));
        break;
      }
      case KeyPress: {
        char text[8] = {};
        KeySym sym = NoSymbol;
        const int n = XLookupString(&ev.xkey, text, sizeof text - 1, &sym, nullptr);
        // The window holds the keyboard only while the value entry is open.
        if (sym == XK_Return || sym == XK_KP_Enter)
          graphics.OnKeyDown(IGraphics::Key::Enter);
        else if (sym == XK_BackSpace)
          graphics.OnKeyDown(IGraphics::Key::Backspace);
        else if (sym == XK_Escape)
          graphics.OnKeyDown(IGraphics::Key::Escape);
        else if (n == 1 && static_cast<unsigned char>(text[0]) >= 0x20 &&
                 static_cast<unsigned char>(text[0]) < 0x7f)
          graphics.OnKeyDown(IGraphics::Key::Character, text[0]);
        else
          graphics.OnKeyDown(IGraphics::Key::Other);
        AfterInput();
        break;
      }
      case FocusOut:
        // Only a real move of the keyboard focus elsewhere closes the value entry; grabs, focus
        // moving to a child and the pointer-root bookkeeping do not.
        if (ev.xfocus.mode != NotifyGrab && ev.xfocus.mode != NotifyUngrab &&
            ev.xfocus.detail != NotifyInferior && ev.xfocus.detail != NotifyPointer) {
          haveFocus = false;
          graphics.OnFocusLost();
          SelectKeys(false);
        }
        break;
      default:
        break;
    }
  }
};

X11EditorWindow::X11EditorWindow(IGraphics& graphics) : mImpl(std::make_unique<Impl>(graphics)) {}

X11EditorWindow::~X11EditorWindow() {
  Close();
}

bool X11EditorWindow::Open(unsigned long parent) {
  Close();
  Impl& d = *mImpl;
  if (!parent) return false;
  d.display = XOpenDisplay(nullptr);
  if (!d.display) return false;
  bool opened = false;
  {
    // A stale or foreign id, or a window destroyed while we build ours, makes one of these
    // requests fail: the window is then not opened, and the host's error handler hears nothing.
    X11ErrorTrap trap(d.display);
    opened = d.Create(parent) && !trap.SyncFailed();
  }
  if (!opened) {
    Close();
    return false;
  }
  d.graphics.DrawAll();
  return true;
}

void X11EditorWindow::Close() {
  Impl& d = *mImpl;
  if (!d.display) return;
  d.graphics.OnFocusLost();
  {
    // The host may have destroyed its window, and ours with it, before closing us: what fails
    // then fails quietly.
    X11ErrorTrap trap(d.display);
    d.GiveFocusBack();
    d.DestroyImage();
    if (d.gc) XFreeGC(d.display, d.gc);
    if (d.window && !d.windowGone) XDestroyWindow(d.display, d.window);
    XSync(d.display, False);
    trap.ConnectionClosing();
    XCloseDisplay(d.display);
  }
  d.display = nullptr;
  d.window = 0;
  d.gc = nullptr;
  d.mapped = false;
  d.windowGone = false;
  d.haveFocus = false;
  d.takesKeys = false;
}

void X11EditorWindow::Resize() {
  Impl& d = *mImpl;
  if (!d.display) return;
  X11ErrorTrap trap(d.display);
  d.DestroyImage();
  XResizeWindow(d.display, d.window, static_cast<unsigned>(d.graphics.Width()),
                static_cast<unsigned>(d.graphics.Height()));
  if (!d.CreateImage()) return;  // Show draws nothing without an image
  d.graphics.DrawAll();
  d.Show(d.graphics.GetCanvas().Bounds());
  XFlush(d.display);
}

double X11EditorWindow::DesktopScale() {
  // GDK_SCALE: the whole-number scale a user sets for X11 programs on a high-density screen.
  const char* text = std::getenv("GDK_SCALE");
  if (!text) return 1.0;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  return end != text && *end == '\0' && v >= 1 && v <= 4 ? static_cast<double>(v) : 1.0;
}

bool X11EditorWindow::IsOpen() const {
  return mImpl->display != nullptr;
}

int X11EditorWindow::ConnectionFd() const {
  return mImpl->display ? ConnectionNumber(mImpl->display) : -1;
}

unsigned long X11EditorWindow::WindowId() const {
  return mImpl->window;
}

void X11EditorWindow::ProcessEvents() {
  Impl& d = *mImpl;
  if (!d.display) return;
  X11ErrorTrap trap(d.display);
  while (XPending(d.display) > 0) {
    XEvent ev;
    XNextEvent(d.display, &ev);
    d.Handle(ev);
  }
}

void X11EditorWindow::Tick() {
  Impl& d = *mImpl;
  if (!d.display) return;
  X11ErrorTrap trap(d.display);
  ProcessEvents();
  const Rect changed = d.graphics.Tick();
  if (changed.HasArea()) d.Show(changed);
  if (!d.graphics.WantsKeyboard()) {
    d.GiveFocusBack();
    d.SelectKeys(false);
  }
}

bool X11EditorWindow::HostKey(char16_t character, int virtualKey) {
  Impl& d = *mImpl;
  const bool used = d.graphics.OnHostKey(character, virtualKey);
  if (d.display) {
    X11ErrorTrap trap(d.display);
    d.AfterInput();
  }
  return used;
}
