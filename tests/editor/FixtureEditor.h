#pragma once

#include <memory>

#include "EditorPixels.h"
#include "FixturePlug.h"
#include "framework/graphics/IGraphics.h"
#include "framework/graphics/IKnobMultiControl.h"
#include "framework/graphics/ISwitchControl.h"
#include "plugin/IKnobMultiControlText.h"

// The fixture plug-in with an editor laid out like the compressor's first row:
// a value knob for Time, Level and Count, a plain knob for Mix and a switch.
struct FixtureEditor {
  static constexpr Rect kTimeRect{163, 26, 206, 90};
  static constexpr Rect kLevelRect{232, 26, 275, 90};
  static constexpr Rect kCountRect{301, 26, 344, 90};

  FixturePlug plug;
  HostRecorder host;
  IGraphics* g = nullptr;
  IGraphics::ScopedView view;  // drawn offscreen, as an open window would
  FramedBitmap uni, bi, sw;
  IKnobMultiControlText* time = nullptr;
  IKnobMultiControlText* level = nullptr;
  IKnobMultiControlText* count = nullptr;
  IKnobMultiControl* mix = nullptr;
  ISwitchControl* toggle = nullptr;

  static TextStyle ValueStyle() {
    TextStyle s;
    s.size = 10;
    s.style = TextStyle::kBold;
    s.alignment = TextStyle::kCentre;
    return s;
  }

  FixtureEditor() {
    plug.SetHostCallbacks(&host);
    std::unique_ptr<IGraphics> e = CreateEditor(plug, 645, 200);
    e->SetBackground(101, "resources/img/Background.png");
    uni = e->LoadFramedBitmap(102, "resources/img/KNB02uni43.png", 43);
    bi = e->LoadFramedBitmap(103, "resources/img/KNB02bi43.png", 43);
    sw = e->LoadFramedBitmap(104, "resources/img/Switch.png", 2);
    const TextStyle style = ValueStyle();
    time = static_cast<IKnobMultiControlText*>(e->AddControl(
        new IKnobMultiControlText(&plug, kTimeRect, FixturePlug::ParamTime, uni, style, "ms")));
    level = static_cast<IKnobMultiControlText*>(e->AddControl(
        new IKnobMultiControlText(&plug, kLevelRect, FixturePlug::ParamLevel, uni, style, "dB")));
    count = static_cast<IKnobMultiControlText*>(e->AddControl(
        new IKnobMultiControlText(&plug, kCountRect, FixturePlug::ParamCount, uni, style, "")));
    mix = static_cast<IKnobMultiControl*>(
        e->AddControl(new IKnobMultiControl(&plug, 577, 68, FixturePlug::ParamMix, bi)));
    toggle = static_cast<ISwitchControl*>(
        e->AddControl(new ISwitchControl(&plug, 25, 36, FixturePlug::ParamSwitch, sw)));
    g = AttachEditor(plug, std::move(e));
    view = IGraphics::ScopedView(*g);
    g->DrawAll();
    host.Take();
    plug.TakeChanges();
  }
  ~FixtureEditor() { plug.SetHostCallbacks(nullptr); }
};
