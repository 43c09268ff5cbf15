// IHostApplication: what the context passed to initialize offers.
#pragma once

#include "host/vst3/abi/base.h"

namespace vst3 {

struct IHostApplication : FUnknown {
  virtual tresult getName(String128 name) = 0;
  virtual tresult createInstance(TUID cid, TUID iid, void** obj) = 0;

  static constexpr Uid iid = Uid::fromWords(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);
};

}  // namespace vst3
