// What differs in the VST3 binary interface between the platforms we build for: the UTF-16
// character type, the result codes and the byte order of interface identifiers.
#pragma once

#if defined(_WIN32)
#include "host/vst3/abi/platform_win.h"
#else
#include "host/vst3/abi/platform_linux.h"
#endif

// Every declaration here is written for the x86-64 layout (8-byte pointers, natural alignment,
// no packing), which both platforms share: the sizes and offsets checked beside the structs hold
// only there, and a 32-bit build would compile to an interface no host speaks.
static_assert(sizeof(void*) == 8, "the VST3 declarations assume 64-bit x86 layout");
