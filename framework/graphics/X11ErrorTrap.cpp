#include "framework/graphics/X11ErrorTrap.h"

#include <mutex>

namespace {

// The handler runs on whichever thread reads the failing connection, so what it reads is
// guarded; it never runs the host's handler while holding the lock.
std::mutex gMutex;
X11ErrorTrap* gInnermost = nullptr;
// The handler found by the outermost trap. Kept after that trap ends: a thread that picked up
// our handler just before it was taken back still reaches the host's through it.
XErrorHandler gPrevious = nullptr;

}  // namespace

X11ErrorTrap::X11ErrorTrap(Display* display) : mDisplay(display), mMatch(display) {
  std::lock_guard<std::mutex> lock(gMutex);
  mOuter = gInnermost;
  gInnermost = this;
  if (!mOuter) gPrevious = XSetErrorHandler(&X11ErrorTrap::OnError);
}

X11ErrorTrap::~X11ErrorTrap() {
  if (mDisplay) XSync(mDisplay, False);
  std::lock_guard<std::mutex> lock(gMutex);
  gInnermost = mOuter;
  if (mOuter) return;
  const XErrorHandler current = XSetErrorHandler(gPrevious);
  // Someone else (another thread) installed a handler over ours meanwhile: theirs stays.
  if (current != &X11ErrorTrap::OnError) XSetErrorHandler(current);
}

bool X11ErrorTrap::SyncFailed() {
  if (mDisplay) XSync(mDisplay, False);
  return mErrors > 0;
}

int X11ErrorTrap::OnError(Display* display, XErrorEvent* error) {
  XErrorHandler forward = nullptr;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    for (X11ErrorTrap* t = gInnermost; t; t = t->mOuter)
      if (t->mMatch == display) {
        ++t->mErrors;
        t->mLastCode = error->error_code;
        return 0;
      }
    forward = gPrevious;
  }
  // Not one of ours: the host's handler decides, as it would have without us.
  return forward && forward != &X11ErrorTrap::OnError ? forward(display, error) : 0;
}
