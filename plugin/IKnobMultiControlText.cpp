/*
 * Draws one frame of a knob strip for the parameter's current value and, below it, the value text
 * with its unit. The constructor splits the control's rectangle into the two areas that drawing
 * and mouse presses then share.
 */
#include "plugin/IKnobMultiControlText.h"

#include "framework/IPlugBase.h"
#include "framework/graphics/FrameForValue.h"
#include "framework/graphics/IGraphics.h"

IKnobMultiControlText::IKnobMultiControlText(IPlugBase* plug, const Rect& rect, int paramIdx,
                                             const FramedBitmap& bitmap, const TextStyle& style,
                                             const std::string& unit)
    : IKnobControl(plug, rect, paramIdx, Direction::Vertical, kDefaultGearing,
                   Blend{Blend::kAlpha, 1.0f}) {
  SetTextStyle(style);
  this->bitmap = bitmap;
  this->unit = unit;
  text_rect = Rect{rect.left, rect.bottom - kTextHeight, rect.right, rect.bottom};
  // A strip 48 wide and 960 high with 20 frames gives a 48 by 48 knob; a frame count of zero takes
  // the full height instead of dividing by it.
  image_rect = Rect{rect.left, rect.top, rect.left + bitmap.width,
                    rect.top + (bitmap.frames > 0 ? bitmap.height / bitmap.frames : bitmap.height)};
  AllowValueEntry(true);
}

IKnobMultiControlText::~IKnobMultiControlText() = default;

bool IKnobMultiControlText::Render(IGraphics& graphics) {
  const int frame = FrameForValue(GetValue(), bitmap.frames);
  graphics.DrawBitmapFrame(bitmap, image_rect, frame, GetBlend());

  // Without a plug-in, a parameter or any display text, the knob alone is drawn and that counts as
  // success.
  const IParam* param = mPlug ? mPlug->GetParam(mParamIdx) : nullptr;
  const std::string value = param ? param->GetDisplayText() : std::string();
  if (value.empty()) return true;
  const std::string text = unit.empty() ? value : value + " " + unit;
  // The text ignores the blend: it stays fully opaque while the knob is greyed.
  return graphics.DrawTextInRect(mTextStyle, text.c_str(), text_rect);
}

void IKnobMultiControlText::HandlePress(int x, int y, const MouseMods& mods) {
  // The strip is tested first and always ends the press, so a click there never starts a drag,
  // even when no entry can open.
  if (!text_rect.IsEmpty() && text_rect.Contains(x, y)) {
    if (mParamIdx >= 0 && ValueEntryAllowed() && mGraphics) {
      mGraphics->OpenValueEntry(this, mParamIdx, text_rect);
      Redraw();
    }
    return;
  }
  HandleDrag(x, y, 0, 0, mods);
}
