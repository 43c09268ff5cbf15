#include "framework/ByteChunk.h"

#include <bit>
#include <cstring>

namespace {

template <typename U>
void PutLittleEndian(std::vector<uint8_t>& bytes, U bits) {
  for (size_t i = 0; i < sizeof(U); ++i) bytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

template <typename U>
U GetLittleEndian(const uint8_t* p) {
  U bits = 0;
  for (size_t i = 0; i < sizeof(U); ++i) bits |= static_cast<U>(p[i]) << (8 * i);
  return bits;
}

}  // namespace

void ByteChunk::PutBytes(const void* src, int n) {
  if (n <= 0) return;
  const auto* p = static_cast<const uint8_t*>(src);
  mBytes.insert(mBytes.end(), p, p + n);
}

void ByteChunk::PutDouble(double v) {
  PutLittleEndian(mBytes, std::bit_cast<uint64_t>(v));
}

void ByteChunk::PutInt32(int32_t v) {
  PutLittleEndian(mBytes, static_cast<uint32_t>(v));
}

int ByteChunk::GetDouble(double& v, int startPos) const {
  if (startPos < 0 || startPos > Size() || Size() - startPos < 8) return -1;
  v = std::bit_cast<double>(GetLittleEndian<uint64_t>(mBytes.data() + startPos));
  return startPos + 8;
}

int ByteChunk::GetInt32(int32_t& v, int startPos) const {
  if (startPos < 0 || startPos > Size() || Size() - startPos < 4) return -1;
  v = static_cast<int32_t>(GetLittleEndian<uint32_t>(mBytes.data() + startPos));
  return startPos + 4;
}
