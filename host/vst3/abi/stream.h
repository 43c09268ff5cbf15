// IBStream: the byte stream a host hands over for saving and restoring state.
#pragma once

#include "host/vst3/abi/base.h"

namespace vst3 {

struct IBStream : FUnknown {
  enum : int32 { kIBSeekSet = 0, kIBSeekCur, kIBSeekEnd };

  virtual tresult read(void* buffer, int32 numBytes, int32* numBytesRead) = 0;
  virtual tresult write(void* buffer, int32 numBytes, int32* numBytesWritten) = 0;
  virtual tresult seek(int64 pos, int32 mode, int64* result) = 0;
  virtual tresult tell(int64* pos) = 0;

  static constexpr Uid iid = Uid::fromWords(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);
};

}  // namespace vst3
