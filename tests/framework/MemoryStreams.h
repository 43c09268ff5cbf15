#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/IPlugAdapterCore.h"

// Host streams over a byte vector. A read at the end delivers 0 bytes and reports success,
// as a host's memory stream does; failAfter makes every read after that many calls fail.
class MemorySource : public ByteSource {
public:
  explicit MemorySource(std::vector<uint8_t> bytes, int failAfter = -1)
      : mBytes(std::move(bytes)), mFailAfter(failAfter) {}

  bool Read(void* dst, int32_t n, int32_t* bytesRead) override {
    ++mReads;
    if (mFailAfter >= 0 && mReads > mFailAfter) {
      if (bytesRead) *bytesRead = 0;
      return false;
    }
    const auto available = static_cast<int32_t>(mBytes.size() - mPos);
    const int32_t take = std::min({n, available, mMaxPerRead});
    if (take > 0) std::memcpy(dst, mBytes.data() + mPos, static_cast<size_t>(take));
    mPos += static_cast<size_t>(take);
    if (bytesRead) *bytesRead = take;
    return true;
  }

  size_t Position() const { return mPos; }
  int Reads() const { return mReads; }
  void SetMaxPerRead(int32_t n) { mMaxPerRead = n; }

private:
  std::vector<uint8_t> mBytes;
  size_t mPos = 0;
  int mFailAfter;
  int mReads = 0;
  int32_t mMaxPerRead = INT32_MAX;
};

class MemorySink : public ByteSink {
public:
  explicit MemorySink(int failOnWrite = -1) : mFailOnWrite(failOnWrite) {}

  bool Write(const void* src, int32_t n) override {
    ++mWrites;
    if (mWrites == mFailOnWrite) return false;
    const auto* p = static_cast<const uint8_t*>(src);
    bytes.insert(bytes.end(), p, p + n);
    return true;
  }

  std::vector<uint8_t> bytes;
  int Writes() const { return mWrites; }

private:
  int mFailOnWrite;
  int mWrites = 0;
};

inline std::vector<uint8_t> DoublesLE(const std::vector<double>& values) {
  ByteChunk chunk;
  for (double v : values) chunk.PutDouble(v);
  return {chunk.Data(), chunk.Data() + chunk.Size()};
}
