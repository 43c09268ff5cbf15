#include "dsp/ZeroedMemory.h"

#include <new>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#endif

namespace Ortel {
ZeroedMemory::ZeroedMemory(std::size_t bytes) : bytes(bytes) {
#if defined(_WIN32)
  // Committed pages are demand-zero: they join the working set when first touched.
  data = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (data == nullptr) {
    throw std::bad_alloc();
  }
#else
  data = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (data == MAP_FAILED) {
    throw std::bad_alloc();
  }
#ifdef MADV_NOHUGEPAGE
  madvise(data, bytes, MADV_NOHUGEPAGE);  // advice only: a refusal changes nothing that matters
#endif
#endif
}

ZeroedMemory::~ZeroedMemory() {
#if defined(_WIN32)
  VirtualFree(data, 0, MEM_RELEASE);
#else
  munmap(data, bytes);
#endif
}
}  // namespace Ortel
