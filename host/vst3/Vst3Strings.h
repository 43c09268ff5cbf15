#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "host/vst3/abi/platform.h"

// Text crossing the VST3 boundary: the plug-in works in UTF-8, the host's
// fixed-size fields are UTF-16 or 8-bit. Every copy is bounded by the field
// size and always terminated; a text that does not fit is cut at a whole
// character.
namespace vst3host {

// Takes a view so that callers passing a literal allocate nothing (these run in noexcept entry
// points).
void CopyUtf8ToUtf16(std::string_view text, vst3::char16* dst, std::size_t capacity) noexcept;
void CopyAscii(const char* text, char* dst, std::size_t capacity) noexcept;
// Reads at most maxChars UTF-16 units or up to the terminator, whichever comes first.
std::string Utf16ToUtf8(const vst3::char16* text, std::size_t maxChars);

}  // namespace vst3host
