#include <sys/mman.h>

#include <new>

#include "dsp/ZeroedMemory.h"

namespace Ortel {
ZeroedMemory::ZeroedMemory(std::size_t bytes) : bytes(bytes) {
  data = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (data == MAP_FAILED) {
    throw std::bad_alloc();
  }
#ifdef MADV_NOHUGEPAGE
  madvise(data, bytes, MADV_NOHUGEPAGE);  // advice only: a refusal changes nothing that matters
#endif
}

ZeroedMemory::~ZeroedMemory() {
  munmap(data, bytes);
}
}  // namespace Ortel
