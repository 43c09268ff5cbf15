#pragma once

#include <string>

#include "framework/graphics/Rect.h"
#include "framework/graphics/TextStyle.h"

class IControl;

// The one-line number field a value knob opens over its value text: at most seven characters,
// only digits, signs and the decimal point; the first key replaces the selected pre-filled text.
class ValueEntry {
public:
  static constexpr int kMaxChars = 7;

  void Open(IControl* control, int paramIdx, const Rect& textRect, const TextStyle& style,
            const std::string& text);
  void Close();
  bool IsOpen() const { return mControl != nullptr; }

  // False for a refused character (not accepted, or the field is full).
  bool Type(char c);
  bool Backspace();

  IControl* Control() const { return mControl; }
  int ParamIdx() const { return mParamIdx; }
  // The field covers the text rectangle and one pixel more to the right and below.
  const Rect& Area() const { return mArea; }
  const TextStyle& Style() const { return mStyle; }
  const std::string& Text() const { return mText; }
  bool AllSelected() const { return mAllSelected; }

  static bool Accepts(char c);
  // Decimal conversion that stops at the first character not belonging to a number; no number gives
  // 0.
  static double Parse(const std::string& text);

private:
  IControl* mControl = nullptr;
  int mParamIdx = -1;
  Rect mArea;
  TextStyle mStyle;
  std::string mText;
  bool mAllSelected = false;
};
