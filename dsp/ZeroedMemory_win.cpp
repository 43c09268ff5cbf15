#include <windows.h>

#include <new>

#include "dsp/ZeroedMemory.h"

namespace Ortel {
ZeroedMemory::ZeroedMemory(std::size_t bytes) : bytes(bytes) {
  // Committed pages are demand-zero: they join the working set when first touched.
  data = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (data == nullptr) {
    throw std::bad_alloc();
  }
}

ZeroedMemory::~ZeroedMemory() {
  VirtualFree(data, 0, MEM_RELEASE);
}
}  // namespace Ortel
