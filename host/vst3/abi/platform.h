// What differs in the VST3 binary interface between the platforms we build for: the UTF-16
// character type, the result codes and the byte order of interface identifiers.
#pragma once

#if defined(_WIN32)
#include "host/vst3/abi/platform_win.h"
#else
#include "host/vst3/abi/platform_linux.h"
#endif
