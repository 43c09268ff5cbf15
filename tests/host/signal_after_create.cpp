// Preloaded into ortel-process by its tests: raises the signal ORTEL_TEST_RAISE_AFTER_CREATE names
// right after the tool has created its first temporary output, the moment a Ctrl-C landing just
// then finds.
#undef _FORTIFY_SOURCE  // keeps fcntl.h's openat a plain declaration this file can define
#include <dlfcn.h>
#include <fcntl.h>

#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

extern "C" int openat(int dirFd, const char* path, int flags, ...) {
  using Openat = int (*)(int, const char*, int, ...);
  static const auto real = reinterpret_cast<Openat>(dlsym(RTLD_NEXT, "openat"));
  int mode = 0;
  if ((flags & O_CREAT) != 0) {
    va_list ap;
    va_start(ap, flags);
    mode = va_arg(ap, int);
    va_end(ap);
  }
  const int fd = real(dirFd, path, flags, mode);
  static bool raised = false;
  const char* signal = std::getenv("ORTEL_TEST_RAISE_AFTER_CREATE");
  if (fd >= 0 && (flags & O_CREAT) != 0 && signal && !raised && std::strstr(path, ".part")) {
    raised = true;
    std::raise(std::atoi(signal));
  }
  return fd;
}
