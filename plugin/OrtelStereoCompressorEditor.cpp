// The editor half of the constructor: a fixed-size surface of bitmap knobs and switches, placed
// as plugin/EditorLayout.h says.
#include <cstring>

#include "framework/graphics/IGraphics.h"
#include "framework/graphics/IKnobMultiControl.h"
#include "framework/graphics/ISwitchControl.h"
#include "plugin/EditorLayout.h"
#include "plugin/GainReductionMeter.h"
#include "plugin/IKnobMultiControlText.h"
#include "plugin/OrtelStereoCompressor.h"

namespace {

TextStyle ValueTextStyle() {
  TextStyle style;
  // The copy is unbounded: fontName must hold the name and its terminator, eight bytes here.
  std::strcpy(style.fontName, "Verdana");
  style.size = 10;
  style.textColour = Colour{255, 0, 0, 0};
  style.entryBackgroundColour = Colour{255, 255, 255, 255};
  style.entryTextColour = Colour{255, 0, 0, 0};
  style.style = TextStyle::kBold;
  style.alignment = TextStyle::kCentre;
  style.orientation = 0;
  style.quality = TextStyle::kDefaultQuality;
  return style;
}

}  // namespace

// Builds the surface in a local pointer, loads the bitmaps, adds the controls and hands the
// finished editor over at the end. It reads kParameterTable by parameter index, so the table's
// order must match the parameter enum.
void OrtelStereoCompressor::BuildEditor() {
  using namespace EditorLayout;
  std::unique_ptr<IGraphics> editor = CreateEditor(*this, kWidth, kHeight);
  editor->SetBackground(kBackground.id, kBackground.file);
  const auto load = [&](const Bitmap& b) {
    return editor->LoadFramedBitmap(b.id, b.file, b.frames);
  };
  // Each strip is loaded once and its FramedBitmap passed to every control that shows it.
  const FramedBitmap knob = load(kKnobUnipolar);
  const FramedBitmap bipolar = load(kKnobBipolar);
  const FramedBitmap toggle = load(kSwitch);
  const TextStyle style = ValueTextStyle();

  // Each channel's row of knobs, the value and unit under those the parameter table gives a unit.
  const int rows[2][6] = {{ParamAttackCh1, ParamReleaseCh1, ParamThresholdCh1, ParamRatioCh1,
                           ParamSoftnessCh1, ParamMakeupGainCh1},
                          {ParamAttackCh2, ParamReleaseCh2, ParamThresholdCh2, ParamRatioCh2,
                           ParamSoftnessCh2, ParamMakeupGainCh2}};
  for (int row = 0; row < 2; ++row)
    for (int column = 0; column < 6; ++column) {
      const int param = rows[row][column], left = kKnobLefts[column], top = kKnobTops[row];
      const char* unit = kParameterTable[param].editorUnit;
      // A null unit selects the plain knob. With a unit the rectangle is 64 high, of which the
      // control keeps the bottom 20 for text: a top of 100 puts the strip from 144 to 164.
      IControl* control =
          unit ? editor->AddControl(new IKnobMultiControlText(
                     this, Rect{left, top, left + kKnobSize, top + 64}, param, knob, style, unit))
               : editor->AddControl(new IKnobMultiControl(this, left, top, param, knob));
      // Only the second row is remembered, so that SetChannel2Grayed can reach these knobs when
      // linking changes. The pointers don't own the controls.
      if (row == 1) channel2_controls[column] = control;
    }

  editor->AddControl(new IKnobMultiControl(this, kDryWetLeft, kDryWetTop, ParamDryWet, bipolar));
  // Column by column, top to bottom.
  const int switches[2][2] = {{ParamMiddleSide, ParamLinkChannels},
                              {ParamEnableCh1, ParamEnableCh2}};
  // The table is indexed by column first: switches[0][1] is ParamLinkChannels, placed at
  // kSwitchLefts[0] and kSwitchTops[1].
  for (int column = 0; column < 2; ++column)
    for (int row = 0; row < 2; ++row)
      editor->AddControl(new ISwitchControl(this, kSwitchLefts[column], kSwitchTops[row],
                                            switches[column][row], toggle));
  editor->AddControl(new GainReductionMeter(this));

  // Ownership moves here, so the local pointer must not be used afterwards and every control has
  // to be added before this call.
  AttachEditor(*this, std::move(editor));
}
