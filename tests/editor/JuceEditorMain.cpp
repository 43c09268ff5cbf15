// The JUCE host needs its message loop on the main thread and an X server before JUCE opens
// its display: the tests run on a second thread and hand UI work to the loop.
#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "Xvfb.h"

#include <X11/Xlib.h>

// JUCE asks for window-manager atoms only if they exist and then uses them regardless; on a
// bare X server without a window manager they must be made first.
static void MakeWindowManagerAtoms(const char* display) {
  static const char* names[] = {"WM_PROTOCOLS",
                                "WM_TAKE_FOCUS",
                                "WM_DELETE_WINDOW",
                                "_NET_WM_PING",
                                "WM_CHANGE_STATE",
                                "WM_STATE",
                                "_NET_WM_WINDOW_TYPE",
                                "_NET_WM_WINDOW_TYPE_NORMAL",
                                "_NET_WM_WINDOW_TYPE_COMBO",
                                "_NET_WM_STATE",
                                "_NET_WM_STATE_HIDDEN",
                                "_NET_WM_STATE_FULLSCREEN",
                                "_NET_FRAME_EXTENTS",
                                "_NET_WORKAREA",
                                "_NET_WM_ALLOWED_ACTIONS",
                                "_MOTIF_WM_HINTS",
                                "_WIN_HINTS",
                                "KWM_WIN_DECORATION",
                                "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE"};
  if (Display* d = XOpenDisplay(display)) {
    for (const char* n : names) XInternAtom(d, n, False);
    XSync(d, False);
    XCloseDisplay(d);
  }
}

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  Xvfb xvfb;
  std::string error;
  if (!xvfb.Start(error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  setenv("DISPLAY", xvfb.Name().c_str(), 1);
  MakeWindowManagerAtoms(xvfb.Name().c_str());
  int result = 1;
  {
    juce::ScopedJuceInitialiser_GUI juce;
    std::thread tests([&] {
      result = RUN_ALL_TESTS();
      juce::MessageManager::getInstance()->stopDispatchLoop();
    });
    juce::MessageManager::getInstance()->runDispatchLoop();
    tests.join();
  }
  return result;
}
