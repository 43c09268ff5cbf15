#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// Where a saved state is read from and written to: a host's stream behind each format's
// adapter, or memory.
class ByteSource {
public:
  virtual ~ByteSource() = default;
  virtual bool Read(void* dst, int32_t n, int32_t* bytesRead) = 0;
};

class ByteSink {
public:
  virtual ~ByteSink() = default;
  virtual bool Write(const void* src, int32_t n) = 0;
};

// Bytes in memory read as a host's stream delivers them: a read at the end gives 0 bytes and
// succeeds. The vector must outlive the source.
class ByteVectorSource : public ByteSource {
public:
  explicit ByteVectorSource(const std::vector<uint8_t>& bytes) : mBytes(bytes) {}
  bool Read(void* dst, int32_t n, int32_t* bytesRead) override {
    const size_t take =
        std::min(static_cast<size_t>(std::max<int32_t>(n, 0)), mBytes.size() - mPos);
    if (take > 0) std::memcpy(dst, mBytes.data() + mPos, take);
    mPos += take;
    if (bytesRead) *bytesRead = static_cast<int32_t>(take);
    return true;
  }
  size_t Position() const { return mPos; }

private:
  const std::vector<uint8_t>& mBytes;
  size_t mPos = 0;
};

// Appends what is written.
class ByteVectorSink : public ByteSink {
public:
  bool Write(const void* src, int32_t n) override {
    if (n < 0) return false;
    const auto* p = static_cast<const uint8_t*>(src);
    bytes.insert(bytes.end(), p, p + n);
    return true;
  }
  std::vector<uint8_t> bytes;
};
