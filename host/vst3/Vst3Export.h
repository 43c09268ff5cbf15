#pragma once

// Marks a module entry point. On Linux the version script keeps exactly these; on Windows the
// module definition file lists them, so the attribute is all a declaration needs.
#if defined(_WIN32)
#define ORTEL_EXPORT extern "C" __declspec(dllexport)
#else
#define ORTEL_EXPORT extern "C" __attribute__((visibility("default")))
#endif
