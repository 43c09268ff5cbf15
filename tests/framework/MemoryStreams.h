#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/ByteChunk.h"
#include "framework/ByteStreams.h"

// The framework's memory streams with the faults a host's stream can have: failAfter makes
// every read after that many calls fail, SetMaxPerRead delivers in pieces, failOnWrite refuses
// that write.
class MemorySource : public ByteSource {
public:
  explicit MemorySource(std::vector<uint8_t> bytes, int failAfter = -1)
      : mBytes(std::move(bytes)), mFailAfter(failAfter) {}
  MemorySource(const MemorySource&) = delete;
  MemorySource& operator=(const MemorySource&) = delete;

  bool Read(void* dst, int32_t n, int32_t* bytesRead) override {
    ++mReads;
    if (mFailAfter >= 0 && mReads > mFailAfter) {
      if (bytesRead) *bytesRead = 0;
      return false;
    }
    return mReader.Read(dst, std::min(n, mMaxPerRead), bytesRead);
  }

  size_t Position() const { return mReader.Position(); }
  int Reads() const { return mReads; }
  void SetMaxPerRead(int32_t n) { mMaxPerRead = n; }

private:
  std::vector<uint8_t> mBytes;
  ByteVectorSource mReader{mBytes};
  int mFailAfter;
  int mReads = 0;
  int32_t mMaxPerRead = INT32_MAX;
};

class MemorySink : public ByteVectorSink {
public:
  explicit MemorySink(int failOnWrite = -1) : mFailOnWrite(failOnWrite) {}

  bool Write(const void* src, int32_t n) override {
    ++mWrites;
    if (mWrites == mFailOnWrite) return false;
    return ByteVectorSink::Write(src, n);
  }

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
