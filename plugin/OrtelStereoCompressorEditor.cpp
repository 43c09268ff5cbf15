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

  const auto valueKnob = [&](int left, int top, int param, const char* unit) {
    return editor->AddControl(new IKnobMultiControlText(this, Rect{left, top, left + 43, top + 64},
                                                        param, knob, style, unit));
  };

  valueKnob(163, 26, ParamAttackCh1, "ms");
  valueKnob(232, 26, ParamReleaseCh1, "ms");
  valueKnob(301, 26, ParamThresholdCh1, "dB");
  valueKnob(370, 26, ParamRatioCh1, "");
  editor->AddControl(new IKnobMultiControl(this, 439, 26, ParamSoftnessCh1, knob));
  // Make-up gains are decibels although their parameters' label is "-".
  valueKnob(508, 26, ParamMakeupGainCh1, "dB");

  channel2_controls[0] = valueKnob(163, 111, ParamAttackCh2, "ms");
  channel2_controls[1] = valueKnob(232, 111, ParamReleaseCh2, "ms");
  channel2_controls[2] = valueKnob(301, 111, ParamThresholdCh2, "dB");
  channel2_controls[3] = valueKnob(370, 111, ParamRatioCh2, "");
  channel2_controls[4] =
      editor->AddControl(new IKnobMultiControl(this, 439, 111, ParamSoftnessCh2, knob));
  channel2_controls[5] = valueKnob(508, 111, ParamMakeupGainCh2, "dB");

  editor->AddControl(new IKnobMultiControl(this, 577, 68, ParamDryWet, bipolar));
  editor->AddControl(new ISwitchControl(this, 25, 36, ParamMiddleSide, toggle));
  editor->AddControl(new ISwitchControl(this, 25, 121, ParamLinkChannels, toggle));
  editor->AddControl(new ISwitchControl(this, 94, 36, ParamEnableCh1, toggle));
  editor->AddControl(new ISwitchControl(this, 94, 121, ParamEnableCh2, toggle));
  editor->AddControl(new GainReductionMeter(this));

  AttachEditor(*this, std::move(editor));
}
