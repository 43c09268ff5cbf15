#include "framework/graphics/ValueEntry.h"

#include <cctype>
#include <charconv>

void ValueEntry::Open(IControl* control, int paramIdx, const Rect& textRect, const TextStyle& style,
                      const std::string& text) {
  mControl = control;
  mParamIdx = paramIdx;
  mArea = Rect{textRect.left, textRect.top, textRect.right + 1, textRect.bottom + 1};
  mStyle = style;
  mText = text;
  mAllSelected = true;
}

void ValueEntry::Close() {
  mControl = nullptr;
  mParamIdx = -1;
  mText.clear();
  mAllSelected = false;
}

bool ValueEntry::Accepts(char c) {
  return std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

bool ValueEntry::Type(char c) {
  if (!IsOpen() || !Accepts(c)) return false;
  if (mAllSelected) {
    mText.assign(1, c);
    mAllSelected = false;
    return true;
  }
  if (static_cast<int>(mText.size()) >= kMaxChars) return false;
  mText.push_back(c);
  return true;
}

bool ValueEntry::Backspace() {
  if (!IsOpen()) return false;
  if (mAllSelected) {
    mText.clear();
    mAllSelected = false;
    return true;
  }
  if (mText.empty()) return false;
  mText.pop_back();
  return true;
}

double ValueEntry::Parse(const std::string& text) {
  // [+-]? digits [. digits] | [+-]? . digits, as strtod reads it; from_chars does the rounding.
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const size_t start = i;
  size_t intDigits = 0, fracDigits = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++intDigits;
  size_t end = i;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++fracDigits;
    if (intDigits + fracDigits > 0) end = i;
  }
  if (intDigits + fracDigits == 0) return 0.0;
  double value = 0.0;
  std::from_chars(text.data() + start, text.data() + end, value, std::chars_format::fixed);
  return negative ? -value : value;
}
