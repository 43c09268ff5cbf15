// Linux: the interfaces are not COM compatible; result codes are small integers and interface
// identifiers are their four 32-bit words in plain big-endian order.
#pragma once

#include <cstdint>

namespace vst3 {

using char16 = char16_t;

namespace platform {

enum : std::int32_t {
  kNoInterface = -1,
  kResultOk = 0,
  kResultFalse = 1,
  kInvalidArgument = 2,
  kNotImplemented = 3,
  kInternalError = 4,
  kNotInitialized = 5,
  kOutOfMemory = 6,
};

// Byte b (0 to 15) of the identifier written as the words l1 to l4.
constexpr std::uint8_t UidByte(const std::uint32_t (&words)[4], int b) {
  return static_cast<std::uint8_t>(words[b / 4] >> (24 - 8 * (b % 4)));
}

}  // namespace platform
}  // namespace vst3
