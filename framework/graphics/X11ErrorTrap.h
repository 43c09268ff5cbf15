#pragma once

// Include after the framework's headers: Xlib's macros (None, Status, ...) would break them.
#include <X11/Xlib.h>

// Keeps the X errors our own requests cause away from the host's error handler.
//
// Xlib has one error handler for the whole process, and its default one exits the process. A
// host's window may be gone under us at any moment (a stale id, a session closed before the
// editor), and then our requests on it or on our child of it fail with BadWindow: those errors
// must stay ours. While a trap lives, the errors of its connection are counted here and never
// reach the handler that was installed before; errors of any other connection (the host's own,
// read perhaps on another thread) still go to that handler, exactly as without us. The
// destructor syncs the connection, so every error of the requests made inside the scope has
// arrived, and then puts back exactly the handler it found.
//
// Traps nest (the inner one counts its connection's errors first) and are made and ended on
// one thread, innermost first, as scopes are.
class X11ErrorTrap {
public:
  explicit X11ErrorTrap(Display* display);
  ~X11ErrorTrap();
  X11ErrorTrap(const X11ErrorTrap&) = delete;
  X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

  // Sends what is queued, waits for the server's answers and tells whether any request made
  // since the trap was set (or since the last Clear) failed.
  bool SyncFailed();
  void Clear() { mErrors = 0; }
  int Errors() const { return mErrors; }
  unsigned char LastErrorCode() const { return mLastCode; }

  // The connection is about to be closed: the destructor must not sync it any more.
  void ConnectionClosing() { mDisplay = nullptr; }

private:
  static int OnError(Display* display, XErrorEvent* error);

  Display* mDisplay;
  Display* mMatch;  // the connection whose errors this trap takes, even while it closes
  X11ErrorTrap* mOuter = nullptr;
  int mErrors = 0;
  unsigned char mLastCode = 0;
};
