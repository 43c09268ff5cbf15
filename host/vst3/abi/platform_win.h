// Windows: the interfaces are COM interfaces. Result codes are HRESULTs, UTF-16 text is
// wchar_t, and an identifier's first eight bytes are stored as a COM GUID stores them: the
// first word little-endian, then the two halves of the second word, each little-endian.
// Structures: the SDK packs them to 8 bytes on Windows. No member of ours needs more than 8, so
// that packing is the natural layout of both x86-64 targets; base.h and the other headers check
// every size and offset with static_assert in both builds.
#pragma once

#include <cstdint>

namespace vst3 {

using char16 = wchar_t;
static_assert(sizeof(wchar_t) == 2);

namespace platform {

enum : std::int32_t {
  kNoInterface = static_cast<std::int32_t>(0x80004002L),      // E_NOINTERFACE
  kResultOk = 0,                                              // S_OK
  kResultFalse = 1,                                           // S_FALSE
  kInvalidArgument = static_cast<std::int32_t>(0x80070057L),  // E_INVALIDARG
  kNotImplemented = static_cast<std::int32_t>(0x80004001L),   // E_NOTIMPL
  kInternalError = static_cast<std::int32_t>(0x80004005L),    // E_FAIL
  kNotInitialized = static_cast<std::int32_t>(0x8000FFFFL),   // E_UNEXPECTED
  kOutOfMemory = static_cast<std::int32_t>(0x8007000EL),      // E_OUTOFMEMORY
};

constexpr std::uint8_t UidByte(const std::uint32_t (&words)[4], int b) {
  // Which byte of the big-endian word sequence lands at position b.
  constexpr int kSource[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  const int s = kSource[b];
  return static_cast<std::uint8_t>(words[s / 4] >> (24 - 8 * (s % 4)));
}

}  // namespace platform
}  // namespace vst3
