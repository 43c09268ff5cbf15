// The compressor's editor at a content scale: its size, what it draws, and where it takes input.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "EditorPixels.h"
#include "framework/graphics/BitmapDrawing.h"
#include "framework/graphics/FrameForValue.h"
#include "framework/graphics/IBitmapControl.h"
#include "framework/graphics/IGraphics.h"
#include "framework/graphics/IKnobMultiControl.h"
#include "framework/graphics/ISwitchControl.h"
#include "plugin/IKnobMultiControlText.h"
#include "plugin/OrtelStereoCompressor.h"

namespace {

const MouseMods kLeft{true};

struct Editor {
  OrtelStereoCompressor plug;
  IGraphics* g = GetEditor(plug);
  IGraphics::ScopedView view{*g};
  explicit Editor(double scale) {
    plug.Initialize();
    g->SetScale(scale);
    g->DrawAll();
  }
  double Value(int param) const { return plug.GetParam(param)->GetNormalized(); }
};

TEST(EditorScale, SizeFollowsTheScaleAndOutOfRangeScalesAreClamped) {
  const struct {
    double asked, scale;
    int width, height;
  } cases[] = {{1.0, 1.0, 645, 200},   {2.0, 2.0, 1290, 400}, {1.5, 1.5, 968, 300},
               {1.25, 1.25, 806, 250}, {0.5, 1.0, 645, 200},  {9.0, 4.0, 2580, 800},
               {NAN, 1.0, 645, 200}};
  for (const auto& c : cases) {
    Editor e(c.asked);
    EXPECT_EQ(e.g->Scale(), c.scale) << c.asked;
    EXPECT_EQ(e.g->Width(), c.width) << c.asked;
    EXPECT_EQ(e.g->Height(), c.height) << c.asked;
    EXPECT_EQ(e.g->EditorWidth(), 645);
  }
}

// At scale 2 every knob and switch shows its value's frame of the 2x strip, pixel for pixel, over
// the 2x background, exactly as the 1x editor shows the 1x frame over the 1x background.
TEST(EditorScale, ControlAreasAtScaleTwoAreTheControlsDrawnAtTwiceTheSize) {
  Editor e(2.0);
  const Canvas& shown = e.g->GetCanvas();
  const FramedBitmap background = static_cast<IBitmapControl*>(e.g->GetControl(0))->GetBitmap();
  ASSERT_NE(background.image2x, nullptr);
  Canvas background2x(1290, 400);
  DrawBitmapFrame(background2x, FramedBitmap{background.image2x, 1290, 400, 1, false, nullptr},
                  background2x.Bounds(), 1, Blend{Blend::kCopy, 1.0f});
  EXPECT_EQ(pixels::CountDifferent(shown, background2x, Rect{0, 0, 150, 30}), 0);  // the title

  int checked = 0;
  for (int i = 1; i < e.g->NControls(); ++i) {
    IControl* c = e.g->GetControl(i);
    FramedBitmap strip;
    Rect image = c->GetRect();
    if (auto* t = dynamic_cast<IKnobMultiControlText*>(c)) {
      strip = t->bitmap;
      image = t->image_rect;
    } else if (auto* k = dynamic_cast<IKnobMultiControl*>(c)) {
      strip = k->GetBitmap();
    } else if (auto* s = dynamic_cast<ISwitchControl*>(c)) {
      strip = s->GetBitmap();
    } else {
      continue;
    }
    SCOPED_TRACE(i);
    ASSERT_NE(strip.image2x, nullptr);
    const FramedBitmap twice{strip.image2x, 2 * strip.width, 2 * strip.height,
                             strip.frames,  false,           nullptr};
    const int frame = FrameForValue(c->GetValue(), strip.frames);
    EXPECT_EQ(pixels::FrameError(shown, background2x, twice, ScaledRect(image, 2.0), frame, 1.0),
              0);
    ++checked;
  }
  EXPECT_EQ(checked, 17);
}

TEST(EditorScale, ClicksAndDragsLandOnTheScaledControlsAtOneAndAHalf) {
  Editor e(1.5);
  // The middle/side switch covers (25, 36) to (78, 68): at 1.5 from (37.5, 54) to (117, 102).
  const int inside[][2] = {{38, 54}, {116, 101}, {75, 80}};
  const int outside[][2] = {{36, 53}, {118, 80}, {75, 103}};
  for (const auto& p : outside) {
    e.g->OnMouseDown(p[0], p[1], kLeft);
    e.g->OnMouseUp(p[0], p[1], kLeft);
    EXPECT_EQ(e.Value(ParamMiddleSide), 0.0) << p[0] << "," << p[1];
  }
  double expected = 0.0;
  for (const auto& p : inside) {
    e.g->OnMouseDown(p[0], p[1], kLeft);
    e.g->OnMouseUp(p[0], p[1], kLeft);
    expected = 1.0 - expected;
    EXPECT_EQ(e.Value(ParamMiddleSide), expected) << p[0] << "," << p[1];
  }

  // A drag of 60 device pixels at 1.5 turns a knob as far as 40 pixels do at scale 1.
  Editor plain(1.0);
  const auto drag = [](Editor& ed, int x, int y, int distance) {
    ed.g->OnMouseDown(x, y, MouseMods{true});
    for (int d = 1; d <= distance; ++d) ed.g->OnMouseDrag(x, y - d, MouseMods{true});
    ed.g->OnMouseUp(x, y - distance, MouseMods{true});
  };
  drag(plain, 184, 47, 40);  // the dry/wet's neighbour: attack ch1 at (163, 26)
  drag(e, 276, 70, 60);
  EXPECT_GT(plain.Value(ParamAttackCh1), 0.0);
  EXPECT_NEAR(e.Value(ParamAttackCh1), plain.Value(ParamAttackCh1), 1e-9);
}

TEST(EditorScale, TypedValuesWorkAtTheScaledValueText) {
  // The threshold's value text is (301, 70) to (344, 90) in editor pixels.
  Editor e(1.5);
  e.g->OnMouseDown(483, 112, kLeft);
  e.g->OnMouseUp(483, 112, kLeft);
  ASSERT_TRUE(e.g->WantsKeyboard());
  EXPECT_TRUE(e.g->Tick().HasArea());  // the field is drawn
  e.g->OnKeyDown(IGraphics::Key::Backspace);
  for (char ch : std::string("-12.5")) e.g->OnKeyDown(IGraphics::Key::Character, ch);
  e.g->OnKeyDown(IGraphics::Key::Enter);
  EXPECT_FALSE(e.g->WantsKeyboard());
  EXPECT_DOUBLE_EQ(e.plug.GetParam(ParamThresholdCh1)->Value(), -12.5);
}

// Between whole scales a redraw after a change must leave the same pixels as drawing it all.
TEST(EditorScale, TickAfterAChangeMatchesAFullDrawAtFractionalScales) {
  for (double scale : {1.25, 1.5, 1.75}) {
    SCOPED_TRACE(scale);
    Editor e(scale);
    e.plug.GetParam(ParamThresholdCh1)->Set(-17.3);
    e.plug.OnParameterChange(ParamThresholdCh1);
    e.g->RefreshFromParams();
    const Rect changed = e.g->Tick();
    EXPECT_TRUE(changed.HasArea());
    Canvas after = e.g->GetCanvas();
    e.g->DrawAll();
    EXPECT_EQ(pixels::CountDifferent(after, e.g->GetCanvas(), after.Bounds()), 0);
  }
}

}  // namespace
