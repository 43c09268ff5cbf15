#pragma once

#include <cstddef>
#include <cstdlib>

// Aligned storage for the test's replacement allocation functions: mingw's C runtime has no
// aligned_alloc, and what _aligned_malloc hands out must go back through _aligned_free.
#if defined(_WIN32)
#include <malloc.h>
inline void* AlignedAllocate(std::size_t align, std::size_t size) {
  return _aligned_malloc(size, align);
}
inline void AlignedFree(void* p) {
  _aligned_free(p);
}
#else
inline void* AlignedAllocate(std::size_t align, std::size_t size) {
  return std::aligned_alloc(align, size);
}
inline void AlignedFree(void* p) {
  std::free(p);
}
#endif
