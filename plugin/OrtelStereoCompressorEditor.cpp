// The editor half of the constructor: a fixed 645 x 200 surface of bitmap knobs and switches.
#include <cstring>

#include "framework/graphics/IGraphics.h"
#include "framework/graphics/IKnobMultiControl.h"
#include "framework/graphics/ISwitchControl.h"
#include "plugin/GainReductionMeter.h"
#include "plugin/IKnobMultiControlText.h"
#include "plugin/OrtelStereoCompressor.h"
#include "plugin/PluginConfig.h"

namespace {

// Module resources, type "PNG".
constexpr int kBackgroundId = 101;
constexpr int kKnobUnipolarId = 102;
constexpr int kKnobBipolarId = 103;
constexpr int kSwitchId = 104;
constexpr int kKnobFrames = 43;
constexpr int kSwitchFrames = 2;

TextStyle ValueTextStyle() {
  TextStyle style;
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

void OrtelStereoCompressor::BuildEditor() {
  std::unique_ptr<IGraphics> editor =
      CreateEditor(*this, PluginConfig::kEditorWidth, PluginConfig::kEditorHeight);
  editor->SetBackground(kBackgroundId, "resources/img/Background.png");
  const FramedBitmap knob =
      editor->LoadFramedBitmap(kKnobUnipolarId, "resources/img/KNB02uni43.png", kKnobFrames);
  const FramedBitmap bipolar =
      editor->LoadFramedBitmap(kKnobBipolarId, "resources/img/KNB02bi43.png", kKnobFrames);
  const FramedBitmap toggle =
      editor->LoadFramedBitmap(kSwitchId, "resources/img/Switch.png", kSwitchFrames);
  const TextStyle style = ValueTextStyle();

  // A knob with its value and unit under it, the unit as the parameter table gives it.
  const auto valueKnob = [&](int left, int top, int param) {
    return editor->AddControl(new IKnobMultiControlText(this, Rect{left, top, left + 43, top + 64},
                                                        param, knob, style,
                                                        kParameterTable[param].editorUnit));
  };

  valueKnob(163, 26, ParamAttackCh1);
  valueKnob(232, 26, ParamReleaseCh1);
  valueKnob(301, 26, ParamThresholdCh1);
  valueKnob(370, 26, ParamRatioCh1);
  editor->AddControl(new IKnobMultiControl(this, 439, 26, ParamSoftnessCh1, knob));
  valueKnob(508, 26, ParamMakeupGainCh1);

  channel2_controls[0] = valueKnob(163, 111, ParamAttackCh2);
  channel2_controls[1] = valueKnob(232, 111, ParamReleaseCh2);
  channel2_controls[2] = valueKnob(301, 111, ParamThresholdCh2);
  channel2_controls[3] = valueKnob(370, 111, ParamRatioCh2);
  channel2_controls[4] =
      editor->AddControl(new IKnobMultiControl(this, 439, 111, ParamSoftnessCh2, knob));
  channel2_controls[5] = valueKnob(508, 111, ParamMakeupGainCh2);

  editor->AddControl(new IKnobMultiControl(this, 577, 68, ParamDryWet, bipolar));
  editor->AddControl(new ISwitchControl(this, 25, 36, ParamMiddleSide, toggle));
  editor->AddControl(new ISwitchControl(this, 25, 121, ParamLinkChannels, toggle));
  editor->AddControl(new ISwitchControl(this, 94, 36, ParamEnableCh1, toggle));
  editor->AddControl(new ISwitchControl(this, 94, 121, ParamEnableCh2, toggle));
  editor->AddControl(new GainReductionMeter(this));

  AttachEditor(*this, std::move(editor));
}
