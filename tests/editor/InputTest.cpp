#include <gtest/gtest.h>

#include <cmath>

#include "FixtureEditor.h"

namespace {

using Events = std::vector<std::string>;

const MouseMods kLeft{true};
const MouseMods kRight{false, true};
const MouseMods kLeftShift{true, false, true};
const MouseMods kLeftControl{true, false, false, true};

// A press, a straight vertical move in one step, and the release.
void DragBy(FixtureEditor& f, int x, int y, int dy, const MouseMods& mods = kLeft) {
  f.g->OnMouseDown(x, y, mods);
  f.g->OnMouseDrag(x, y + dy, mods);
  f.g->OnMouseUp(x, y + dy, mods);
}

double Normalized(FixtureEditor& f, int param) {
  return f.plug.GetParam(param)->GetNormalized();
}

}  // namespace

TEST(EditorHitTesting, TopmostControlWinsAndEdgesAreExclusive) {
  FixtureEditor f;
  const int switchIdx = f.g->NControls() - 1;
  EXPECT_EQ(f.g->ControlAt(25, 36), switchIdx);
  EXPECT_EQ(f.g->ControlAt(77, 67), switchIdx);
  EXPECT_EQ(f.g->ControlAt(78, 36), 0);  // right edge exclusive: the background
  EXPECT_EQ(f.g->ControlAt(25, 68), 0);  // bottom edge exclusive
  EXPECT_EQ(f.g->ControlAt(24, 36), 0);
  EXPECT_EQ(f.g->ControlAt(-1, -1), -1);
  EXPECT_EQ(f.g->ControlAt(645, 10), -1);

  // Overlap: the control added last is found first; greyed ones are passed over.
  IControl* over =
      f.g->AddControl(new IKnobMultiControl(&f.plug, 30, 40, FixturePlug::ParamMix, f.bi));
  EXPECT_EQ(f.g->ControlAt(35, 45), f.g->NControls() - 1);
  over->SetGrayed(true);
  EXPECT_EQ(f.g->ControlAt(35, 45), switchIdx);
  f.toggle->SetGrayed(true);
  EXPECT_EQ(f.g->ControlAt(35, 45), 0);
}

TEST(EditorHitTesting, RectContainment) {
  const Rect r{163, 26, 206, 90};
  EXPECT_TRUE(r.Contains(163, 26));
  EXPECT_TRUE(r.Contains(205, 89));
  EXPECT_FALSE(r.Contains(206, 50));
  EXPECT_FALSE(r.Contains(170, 90));
  EXPECT_FALSE(Rect{}.Contains(0, 0));
  EXPECT_TRUE(Rect{}.IsEmpty());
}

TEST(EditorMouse, SwitchTogglesOnEachPressAsOneGesture) {
  FixtureEditor f;
  f.g->OnMouseDown(25, 36, kLeft);
  f.g->OnMouseUp(25, 36, kLeft);
  EXPECT_EQ(f.plug.GetParamValue(FixturePlug::ParamSwitch), 1.0);
  EXPECT_EQ(f.host.Take(), (Events{"begin 0", "perform 0", "end 0"}));
  EXPECT_EQ(f.plug.TakeChanges(), (std::vector<int>{FixturePlug::ParamSwitch}));

  f.g->OnMouseDown(77, 67, kLeft);  // 1 + 1 > 1.001 wraps to 0
  f.g->OnMouseUp(77, 67, kLeft);
  EXPECT_EQ(f.plug.GetParamValue(FixturePlug::ParamSwitch), 0.0);
  EXPECT_EQ(f.toggle->GetValue(), 0.0);

  // A double click arrives as press, release, double click, release: two toggles.
  f.g->OnMouseDown(40, 50, kLeft);
  f.g->OnMouseUp(40, 50, kLeft);
  f.g->OnMouseDoubleClick(40, 50, kLeft);
  f.g->OnMouseUp(40, 50, kLeft);
  EXPECT_EQ(f.plug.GetParamValue(FixturePlug::ParamSwitch), 0.0);
  f.host.Take();

  f.g->OnMouseDown(78, 36, kLeft);  // just outside: the background, nothing happens
  f.g->OnMouseUp(78, 36, kLeft);
  EXPECT_EQ(f.plug.GetParamValue(FixturePlug::ParamSwitch), 0.0);
  EXPECT_TRUE(f.host.Take().empty());
}

TEST(EditorMouse, DragArithmetic) {
  const struct {
    const char* what;
    int x, y, dy;
    MouseMods mods;
    int param;
    double start, expected;
  } cases[] = {
      // Value knob: the whole 64-pixel rectangle, gearing 4: 256 pixels sweep 0 to 1.
      {"value knob up 64", 184, 40, -64, kLeft, FixturePlug::ParamTime, 0.5,
       0.5 + -64.0 / (26 - 90) / 4.0},
      {"value knob down 10", 184, 40, 10, kLeft, FixturePlug::ParamTime, 0.5,
       0.5 + 10.0 / (26 - 90) / 4.0},
      {"value knob shift", 184, 40, -64, kLeftShift, FixturePlug::ParamTime, 0.5,
       0.5 + -64.0 / (26 - 90) / 40.0},
      {"value knob control", 184, 40, -64, kLeftControl, FixturePlug::ParamTime, 0.5,
       0.5 + -64.0 / (26 - 90) / 40.0},
      {"value knob past the top", 184, 40, -300, kLeft, FixturePlug::ParamTime, 0.5, 1.0},
      {"value knob past the bottom", 184, 40, 300, kLeft, FixturePlug::ParamTime, 0.5, 0.0},
      // Plain knob: its own 43 pixels, gearing 4: 172 pixels sweep 0 to 1.
      {"plain knob up 43", 598, 80, -43, kLeft, FixturePlug::ParamMix, 0.5,
       0.5 + -43.0 / (68 - 111) / 4.0},
      {"plain knob shift", 598, 80, -43, kLeftShift, FixturePlug::ParamMix, 0.5,
       0.5 + -43.0 / (68 - 111) / 40.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FixtureEditor f;
    f.plug.GetParam(c.param)->SetNormalized(c.start);
    f.g->SetParameterFromPlug(c.param, c.start);
    DragBy(f, c.x, c.y, c.dy, c.mods);
    IControl* control = f.g->GetControl(f.g->ControlAt(c.x, c.y));
    EXPECT_EQ(control->GetValue(), c.expected);
    EXPECT_NEAR(Normalized(f, c.param), c.expected, 1e-12);
    const IParam* p = f.plug.GetParam(c.param);
    EXPECT_GE(p->Value(), p->GetMin());
    EXPECT_LE(p->Value(), p->GetMax());
    const Events e = f.host.Take();
    ASSERT_GE(e.size(), 3u);
    EXPECT_EQ(e.front(), "begin " + std::to_string(c.param));
    EXPECT_EQ(e.back(), "end " + std::to_string(c.param));
  }
}

TEST(EditorMouse, DragIsSummedOverMoves) {
  FixtureEditor f;
  f.plug.GetParam(FixturePlug::ParamTime)->SetNormalized(0.0);
  f.g->SetParameterFromPlug(FixturePlug::ParamTime, 0.0);
  f.g->OnMouseDown(184, 60, kLeft);
  for (int i = 1; i <= 128; ++i) f.g->OnMouseDrag(184, 60 - i, kLeft);
  f.g->OnMouseDrag(184, 60 - 128, kLeft);  // no movement, no event
  f.g->OnMouseUp(184, 60 - 128, kLeft);
  EXPECT_NEAR(f.time->GetValue(), 0.5, 1e-12);
  const Events e = f.host.Take();
  EXPECT_EQ(e.size(), 1u + 1u + 128u + 1u);  // begin, the zero drag of the press, 128 moves, end
}

TEST(EditorMouse, PressOnValueKnobImageIsAZeroDragThatStillSends) {
  FixtureEditor f;
  const double before = f.time->GetValue();
  f.g->OnMouseDown(184, 69, kLeft);  // row 69: below the image, above the strip
  f.g->OnMouseUp(184, 69, kLeft);
  EXPECT_EQ(f.time->GetValue(), before);
  EXPECT_FALSE(f.g->GetValueEntry().IsOpen());
  EXPECT_EQ(f.host.Take(), (Events{"begin 1", "perform 1", "end 1"}));
  EXPECT_EQ(f.plug.TakeChanges(), (std::vector<int>{FixturePlug::ParamTime}));

  f.g->OnMouseDown(184, 70, kLeft);  // row 70: the value strip
  f.g->OnMouseUp(184, 70, kLeft);
  EXPECT_TRUE(f.g->GetValueEntry().IsOpen());
  EXPECT_EQ(f.host.Take(), (Events{"begin 1", "end 1"}));
  EXPECT_TRUE(f.plug.TakeChanges().empty());
}

TEST(EditorMouse, PlainKnobPressAloneChangesNothing) {
  FixtureEditor f;
  f.g->OnMouseDown(598, 80, kLeft);
  f.g->OnMouseUp(598, 80, kLeft);
  EXPECT_EQ(f.host.Take(), (Events{"begin 4", "end 4"}));
  EXPECT_TRUE(f.plug.TakeChanges().empty());
}

TEST(EditorMouse, WheelAndDoubleClick) {
  FixtureEditor f;
  const double start = f.time->GetValue();
  f.g->OnMouseWheel(184, 40, MouseMods{}, 1);
  EXPECT_EQ(f.time->GetValue(), start + 0.01 * 1);
  EXPECT_EQ(f.host.Take(), (Events{"begin 1", "perform 1", "end 1"}));
  f.g->OnMouseWheel(184, 40, MouseMods{false, false, true}, -3);
  EXPECT_EQ(f.time->GetValue(), (start + 0.01 * 1) + 0.001 * -3);
  f.g->OnMouseWheel(184, 40, MouseMods{false, false, false, true}, 2);
  EXPECT_DOUBLE_EQ(f.time->GetValue(), start + 0.01 - 0.003 + 0.002);
  EXPECT_NEAR(Normalized(f, FixturePlug::ParamTime), f.time->GetValue(), 1e-12);
  f.g->OnMouseWheel(598, 80, MouseMods{}, 5);  // Mix is at 1: stays there
  EXPECT_EQ(f.mix->GetValue(), 1.0);

  // The default is the value at attach; a later host change does not move it.
  EXPECT_EQ(f.time->GetDefaultValue(), f.plug.GetParam(FixturePlug::ParamTime)->ToNormalized(10.0));
  f.g->SetParameterFromPlug(FixturePlug::ParamTime, 0.9);
  f.g->OnMouseDoubleClick(184, 40, kLeft);
  f.g->OnMouseUp(184, 40, kLeft);
  EXPECT_EQ(f.time->GetValue(), f.time->GetDefaultValue());
  EXPECT_DOUBLE_EQ(f.plug.GetParamValue(FixturePlug::ParamTime), 10.0);
  f.host.Take();

  // Without a default a double click does nothing.
  IControl* fresh =
      f.g->AddControl(new IKnobMultiControl(&f.plug, 400, 120, FixturePlug::ParamCount, f.uni));
  fresh->SetValue(0.3);
  f.g->OnMouseDoubleClick(410, 130, kLeft);
  f.g->OnMouseUp(410, 130, kLeft);
  EXPECT_EQ(fresh->GetValue(), 0.3);
}

TEST(EditorMouse, GreyedControlsTakeNoInput) {
  FixtureEditor f;
  f.time->SetGrayed(true);
  const double before = f.time->GetValue();
  DragBy(f, 184, 40, -50);
  f.g->OnMouseWheel(184, 40, MouseMods{}, 3);
  f.g->OnMouseDown(184, 75, kLeft);  // the value strip: no entry either
  f.g->OnMouseUp(184, 75, kLeft);
  f.g->OnMouseDoubleClick(184, 40, kLeft);
  f.g->OnMouseUp(184, 40, kLeft);
  EXPECT_EQ(f.time->GetValue(), before);
  EXPECT_FALSE(f.g->GetValueEntry().IsOpen());
  for (const std::string& e : f.host.Take()) EXPECT_EQ(e.find(" 1"), std::string::npos) << e;
  EXPECT_TRUE(f.plug.TakeChanges().empty());

  // Greyed in the middle of a drag: the drag stops, the gesture still ends.
  f.time->SetGrayed(false);
  f.g->OnMouseDown(184, 40, kLeft);
  f.g->OnMouseDrag(184, 30, kLeft);
  const double mid = f.time->GetValue();
  f.time->SetGrayed(true);
  f.g->OnMouseDrag(184, 10, kLeft);
  f.g->OnMouseUp(184, 10, kLeft);
  EXPECT_EQ(f.time->GetValue(), mid);
  const Events e = f.host.Take();
  EXPECT_EQ(e.back(), "end 1");
}

TEST(EditorMouse, RightButtonAsksTheHostForItsMenu) {
  FixtureEditor f;
  f.g->OnMouseDown(30, 40, kRight);
  f.g->OnMouseUp(30, 40, kRight);
  EXPECT_EQ(f.host.Take(), (Events{"menu 0 30 40"}));
  EXPECT_EQ(f.plug.GetParamValue(FixturePlug::ParamSwitch), 0.0);

  // A host without a menu: the press reaches the control as usual.
  f.host.offersMenu = false;
  f.g->OnMouseDown(30, 40, kRight);
  f.g->OnMouseUp(30, 40, kRight);
  EXPECT_EQ(f.host.Take(), (Events{"menu 0 30 40", "begin 0", "perform 0", "end 0"}));
  EXPECT_EQ(f.plug.GetParamValue(FixturePlug::ParamSwitch), 1.0);

  // No parameter, no menu.
  f.host.offersMenu = true;
  f.g->OnMouseDown(5, 190, kRight);
  f.g->OnMouseUp(5, 190, kRight);
  EXPECT_TRUE(f.host.Take().empty());
}

TEST(EditorMouse, ReceiveValueSetsTheDefaultOnceAndIgnoresNaN) {
  FixturePlug plug;
  IKnobMultiControl knob(&plug, 0, 0, FixturePlug::ParamMix,
                         FramedBitmap{nullptr, 43, 1849, 43, false});
  EXPECT_LT(knob.GetDefaultValue(), 0.0);
  knob.TakeDirty();
  knob.ReceiveValue(0.25);
  EXPECT_EQ(knob.GetDefaultValue(), 0.25);
  EXPECT_TRUE(knob.TakeDirty());
  knob.ReceiveValue(0.25);
  EXPECT_FALSE(knob.TakeDirty());  // same value: nothing to redraw
  knob.ReceiveValue(0.75);
  EXPECT_EQ(knob.GetDefaultValue(), 0.25);
  EXPECT_EQ(knob.GetValue(), 0.75);
  knob.ReceiveValue(std::nan(""));
  EXPECT_EQ(knob.GetValue(), 0.75);
  EXPECT_TRUE(plug.TakeChanges().empty());  // receiving never sends
}
