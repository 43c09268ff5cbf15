/*
 * Converts text between UTF-8 and UTF-16 one code point at a time and fills fixed-size fields.
 * Going to UTF-16, a decoder steps an index through the bytes and each code point becomes one or
 * two units; going back, surrogate pairs are joined first and then encoded as bytes. Input the
 * decoder or the pairing rejects becomes U+FFFD, so bad text never stops a conversion. No state is
 * kept between calls.
 */
#include "host/vst3/Vst3Strings.h"

#include <cstdint>
#include <cstring>

namespace vst3host {

namespace {

// Decodes one code point; a malformed sequence gives U+FFFD and consumes one byte.
char32_t DecodeUtf8(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  auto cont = [&](std::size_t k) -> int {
    // A sequence cut off by the end of the view counts as malformed, so the view needs no
    // terminator.
    if (i + k >= s.size()) return -1;
    const auto b = static_cast<unsigned char>(s[i + k]);
    return (b & 0xC0) == 0x80 ? (b & 0x3F) : -1;
  };
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int len = 0;
  char32_t cp = 0;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4;
    cp = b0 & 0x07;
  } else {
    ++i;
    return 0xFFFD;
  }
  for (int k = 1; k < len; ++k) {
    const int c = cont(static_cast<std::size_t>(k));
    if (c < 0) {
      // Stepping over the lead byte alone keeps what follows: E2 41 gives U+FFFD and then "A".
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | static_cast<char32_t>(c);
  }
  i += static_cast<std::size_t>(len);
  // Here the whole sequence is already consumed, so an encoded surrogate such as ED A0 80 gives
  // one U+FFFD, not three.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
  return cp;
}

// Expects no surrogates, which the caller has replaced. U+00E9 takes the two-byte branch and gives
// C3 A9.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

void CopyUtf8ToUtf16(std::string_view text, vst3::char16* dst, std::size_t capacity) noexcept {
  if (dst == nullptr || capacity == 0) return;
  std::size_t n = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const char32_t cp = DecodeUtf8(text, i);
    const std::size_t units = cp >= 0x10000 ? 2 : 1;
    // One unit stays free for the terminator, and a pair is never split: with capacity 4 and n at
    // 2, a pair is dropped whole.
    if (n + units > capacity - 1) break;
    if (units == 2) {
      const char32_t v = cp - 0x10000;
      // U+1F600 leaves v = 0xF600, giving D83D and DE00.
      dst[n++] = static_cast<vst3::char16>(0xD800 + (v >> 10));
      dst[n++] = static_cast<vst3::char16>(0xDC00 + (v & 0x3FF));
    } else {
      dst[n++] = static_cast<vst3::char16>(cp);
    }
  }
  // Clears the whole tail, so no old contents of the field remain; n is below capacity here, so at
  // least one zero is written.
  for (; n < capacity; ++n) dst[n] = u'\0';
}

// A null text gives a field of zeros. Bytes are copied unconverted.
void CopyAscii(const char* text, char* dst, std::size_t capacity) noexcept {
  if (dst == nullptr || capacity == 0) return;
  std::size_t n = 0;
  if (text != nullptr)
    for (; text[n] != '\0' && n + 1 < capacity; ++n) dst[n] = text[n];
  std::memset(dst + n, 0, capacity - n);
}

std::string Utf16ToUtf8(const vst3::char16* text, std::size_t maxChars) {
  std::string out;
  if (text == nullptr) return out;
  for (std::size_t i = 0; i < maxChars && text[i] != 0; ++i) {
    char32_t cp = text[i];
    // The bound is tested before the next unit is read, so a high surrogate in the last permitted
    // position becomes U+FFFD.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < maxChars && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

}  // namespace vst3host
