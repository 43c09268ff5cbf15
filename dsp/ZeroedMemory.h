#pragma once

#include <cstddef>

namespace Ortel {
// A block of zero bytes straight from the system: its pages cost no memory until first written
// (reading them maps the shared zero page), so a large table that a caller fills sparsely is
// resident only where it was filled. Kept out of transparent huge pages, which would make the
// first write anywhere in 2 MB resident at once.
class ZeroedMemory {
public:
  // Throws std::bad_alloc when the system refuses.
  explicit ZeroedMemory(std::size_t bytes);
  ~ZeroedMemory();
  ZeroedMemory(const ZeroedMemory&) = delete;
  ZeroedMemory& operator=(const ZeroedMemory&) = delete;

  void* get() const { return data; }

private:
  void* data;
  std::size_t bytes;
};
}  // namespace Ortel
