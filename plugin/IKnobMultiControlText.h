#pragma once

#include <string>

#include "framework/graphics/FramedBitmap.h"
#include "framework/graphics/IKnobControl.h"
#include "framework/graphics/Rect.h"
#include "framework/graphics/TextStyle.h"

// A knob from a strip of frames with its parameter's value and unit written in a 20-pixel strip
// under it. A press on the knob is a drag by zero; a press on the strip opens the value entry.
class IKnobMultiControlText : public IKnobControl {
public:
  static constexpr int kTextHeight = 20;

  IKnobMultiControlText(IPlugBase* plug, const Rect& rect, int paramIdx, const FramedBitmap& bitmap,
                        const TextStyle& style, const std::string& unit);
  ~IKnobMultiControlText() override;

  bool Render(IGraphics& graphics) override;
  void HandlePress(int x, int y, const MouseMods& mods) override;
  // Bold values with a unit can run a few pixels past the knob's width.
  Rect DrawBounds() const override { return mRect.Grown(kTextOverrun, 0); }

  Rect text_rect;       // the value strip: left, bottom - 20, right, bottom
  Rect image_rect;      // the knob: left, top, left + bitmap width, top + frame height
  FramedBitmap bitmap;  // the decoded strip itself is shared and owned by the framework
  std::string unit;     // empty: the bare value

private:
  static constexpr int kTextOverrun = 20;
};
