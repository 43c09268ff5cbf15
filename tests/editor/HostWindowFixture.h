#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/editor/Xvfb.h"

// After the framework's and the plug-in's headers: Xlib's macros clash with them.
#include <X11/Xlib.h>

// Each test has an X server of its own and a mapped window of the host's to open an editor in,
// with room for the editor at scale 2.
class HostWindowInX11 : public ::testing::Test {
protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(xvfb.Start(error)) << error;
    setenv("DISPLAY", xvfb.Name().c_str(), 1);
    d = XOpenDisplay(xvfb.Name().c_str());
    ASSERT_NE(d, nullptr);
    host = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1300, 410, 0, 0, 0);
    XMapWindow(d, host);
    XSync(d, False);
  }
  void TearDown() override {
    if (d == nullptr) return;
    XDestroyWindow(d, host);
    XCloseDisplay(d);
  }

  Xvfb xvfb;
  Display* d = nullptr;
  Window host = 0;
};
