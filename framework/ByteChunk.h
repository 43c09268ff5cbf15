#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Growable byte buffer for saved parameter blocks. Every number is stored little-endian,
// whatever the machine, so a state written on one host reads back on any other.
class ByteChunk {
public:
  ByteChunk() = default;

  void PutBytes(const void* src, int n);
  void PutDouble(double v);
  void PutInt32(int32_t v);

  // Each Get reads at startPos and returns the position after the value,
  // or -1 (leaving the value alone) when fewer bytes than needed remain.
  int GetDouble(double& v, int startPos) const;
  int GetInt32(int32_t& v, int startPos) const;

  int Size() const { return static_cast<int>(mBytes.size()); }
  uint8_t* Data() { return mBytes.data(); }
  const uint8_t* Data() const { return mBytes.data(); }
  void Clear() { mBytes.clear(); }

private:
  std::vector<uint8_t> mBytes;
};
