#pragma once

// The platform's editor window, the one the build compiles: X11 on Linux, Win32 on Windows.
#if defined(_WIN32)
#include "framework/graphics/Win32EditorWindow.h"
using EditorWindow = Win32EditorWindow;
#else
#include "framework/graphics/X11EditorWindow.h"
using EditorWindow = X11EditorWindow;
#endif
