/*
 * Checks the editor's drawing by its pixels: which frame a knob or switch shows, how a greyed knob
 * and the value texts look, and what a tick redraws. Each editor test builds its own
 * FixtureEditor, changes a value or state, lets Tick bring the canvas up to date, then compares
 * the canvas with a background, an earlier copy or a full redraw. The order matters, because a
 * canvas read before Tick still holds the old picture.
 */
#include <gtest/gtest.h>

#include "FixtureEditor.h"
#include "framework/graphics/FrameForValue.h"
#include "framework/graphics/TextRenderer.h"

namespace {

// Moves the control only, then draws it. Texts follow the plug's parameter, so a test that checks
// a text must set the parameter first.
void Show(FixtureEditor& f, int param, double normalized) {
  f.g->SetParameterFromPlug(param, normalized);
  f.g->Tick();
}

// Counts differing pixels, 0 being an exact match, over the strip widened by 20 pixels on either
// side so that overflowing ink counts too.
int TextMismatch(const FixtureEditor& f, const IKnobMultiControlText& knob,
                 const std::string& expected) {
  return pixels::TextMismatch(f.g->GetCanvas(), knob.GetTextStyle(), knob.text_rect, expected);
}

}  // namespace

TEST(EditorFrames, FrameFormulaAndItsBoundaries) {
  // With 43 frames the value is scaled by 42 and rounded, a tie going up: 0.0119 gives 0.4998 and
  // stays at frame 1, 0.0120 gives 0.504 and moves to 2, and 20.5 / 42 gives 22. Values outside 0
  // to 1 stop at the end frames; 1e300 would not fit an int, so the limit has to come before the
  // conversion.
  const struct {
    double v;
    int frames, frame;
  } cases[] = {{0.0, 43, 1},  {0.0119, 43, 1}, {0.0120, 43, 2}, {0.5, 43, 22}, {1.0, 43, 43},
               {-0.3, 43, 1}, {1.7, 43, 43},   {0.49, 2, 1},    {0.5, 2, 2},   {1.0, 2, 2},
               {0.0, 2, 1},   {1e300, 43, 43}, {-1e300, 43, 1}, {0.7, 1, 1},   {20.5 / 42, 43, 22}};
  for (const auto& c : cases)
    EXPECT_EQ(FrameForValue(c.v, c.frames), c.frame) << c.v << " of " << c.frames;
  // Frame k shows for v in [(k - 1.5) / 42, (k - 0.5) / 42).
  for (int k = 2; k <= 42; ++k) {
    // The 1e-12 keeps the probes off the exact edges, where floating-point rounding could decide
    // either way.
    EXPECT_EQ(FrameForValue((k - 1.5) / 42.0 + 1e-12, 43), k);
    EXPECT_EQ(FrameForValue((k - 0.5) / 42.0 - 1e-12, 43), k);
  }
}

TEST(EditorFrames, KnobsAndSwitchDrawTheFrameOfTheirValue) {
  FixtureEditor f;
  const Canvas background = pixels::Background();
  const struct {
    double v;
    int frame;
  } knobCases[] = {{0.0, 1}, {0.0119, 1}, {0.0120, 2}, {0.5, 22}, {1.0, 43}};
  for (const auto& c : knobCases) {
    SCOPED_TRACE(c.v);
    Show(f, FixturePlug::ParamMix, c.v);
    Show(f, FixturePlug::ParamTime, c.v);
    EXPECT_EQ(pixels::ShownFrame(f.g->GetCanvas(), background, f.bi, f.mix->GetRect()), c.frame);
    // This knob also has a text strip, so its frame is looked for in image_rect. ShownFrame gives
    // 0 when nothing matches within 1, which fails here.
    EXPECT_EQ(pixels::ShownFrame(f.g->GetCanvas(), background, f.uni, f.time->image_rect), c.frame);
  }
  const Rect switchRect{25, 36, 78, 68};
  EXPECT_EQ(f.toggle->GetRect(), switchRect);
  Show(f, FixturePlug::ParamSwitch, 0.0);
  EXPECT_EQ(pixels::ShownFrame(f.g->GetCanvas(), background, f.sw, switchRect), 1);
  Show(f, FixturePlug::ParamSwitch, 1.0);
  EXPECT_EQ(pixels::ShownFrame(f.g->GetCanvas(), background, f.sw, switchRect), 2);
}

TEST(EditorFrames, GreyedKnobIsFadedToAQuarterAndItsTextStaysBlack) {
  FixtureEditor f;
  const Canvas background = pixels::Background();
  // A copy, since the following ticks change the editor's canvas.
  const Canvas before = f.g->GetCanvas();
  f.time->SetGrayed(true);
  f.g->Tick();
  const Canvas& c = f.g->GetCanvas();
  const int frame = FrameForValue(f.time->GetValue(), 43);
  EXPECT_LE(pixels::FrameError(c, background, f.uni, f.time->image_rect, frame, 0.25), 1);
  // The same frame at full weight must be far off, or the check above could not tell a faded knob
  // from a normal one.
  EXPECT_GT(pixels::FrameError(c, background, f.uni, f.time->image_rect, frame, 1.0), 40);
  EXPECT_EQ(pixels::CountDifferent(c, before, f.time->text_rect), 0);
  EXPECT_EQ(TextMismatch(f, *f.time, "10.0 ms"), 0);

  f.time->SetGrayed(false);
  f.g->Tick();
  EXPECT_EQ(pixels::CountDifferent(f.g->GetCanvas(), before, c.Bounds()), 0);
}

TEST(EditorText, ValueAndUnitUnderTheKnob) {
  FixtureEditor f;
  EXPECT_EQ(TextMismatch(f, *f.time, "10.0 ms"), 0);
  EXPECT_EQ(TextMismatch(f, *f.level, "0.0 dB"), 0);
  EXPECT_EQ(TextMismatch(f, *f.count, "2"), 0);
  // The comparison does see a wrong text.
  EXPECT_GT(TextMismatch(f, *f.time, "10.0ms"), 0);
  // A trailing space leaves no ink, so it is noticed only through the shift it gives the text.
  EXPECT_GT(TextMismatch(f, *f.count, "2 "), 0);
  EXPECT_GT(TextMismatch(f, *f.level, "0.0 dB "), 0);
  EXPECT_GT(TextMismatch(f, *f.level, "0.0 d8"), 0);

  // A host change reaches the parameter and the control; the text follows the parameter.
  IParam* level = f.plug.GetParam(FixturePlug::ParamLevel);
  level->Set(-12.5);
  Show(f, FixturePlug::ParamLevel, level->GetNormalized());
  EXPECT_EQ(TextMismatch(f, *f.level, "-12.5 dB"), 0);

  // The text is black: solid strokes reach pure black.
  int black = 0;
  const Rect strip = f.level->text_rect;
  for (int y = strip.top; y < strip.bottom; ++y)
    for (int x = strip.left; x < strip.right; ++x) black += f.g->GetCanvas().Pixel(x, y) == 0;
  EXPECT_GT(black, 10);
}

TEST(EditorText, CellSitsAtTheTopOfTheStrip) {
  FixtureEditor f;
  const Canvas background = pixels::Background();
  const Rect strip = f.time->text_rect;
  // -1 means no ink found, which fails the checks on firstRow below. The scan starts above the
  // strip and reaches past its sides to catch stray ink.
  int firstRow = -1, lastRow = -1;
  for (int y = strip.top - 2; y < strip.bottom; ++y)
    for (int x = strip.left - 5; x < strip.right + 5; ++x)
      if (f.g->GetCanvas().Pixel(x, y) != background.Pixel(x, y)) {
        if (firstRow < 0) firstRow = y;
        lastRow = y;
      }
  EXPECT_EQ(strip.top, 70);
  // Size 10 is the character cell height: ink stays within rows 70 to 79.
  EXPECT_GE(firstRow, 70);
  EXPECT_LE(lastRow, 79);
  EXPECT_GE(lastRow - firstRow, 5);
}

TEST(EditorRedraw, TickRedrawsOnlyWhatChangedAndMatchesAFullDraw) {
  FixtureEditor f;
  EXPECT_FALSE(f.g->Tick().HasArea());

  IParam* time = f.plug.GetParam(FixturePlug::ParamTime);
  time->Set(100.0);
  f.g->SetParameterFromPlug(FixturePlug::ParamTime, time->GetNormalized());
  const Rect changed = f.g->Tick();
  EXPECT_TRUE(changed.HasArea());
  // The intersection equals the knob's rectangle only if the redrawn area covers all of it.
  EXPECT_EQ(changed.Intersection(f.time->GetRect()), f.time->GetRect());
  EXPECT_FALSE(changed.Intersects(f.toggle->GetRect()));

  // Texts of changing width, greying and value changes: the pieces redrawn per tick must add
  // up to exactly what a full redraw gives.
  const double reals[] = {1.0, 100.0, 55.5, 10.0};
  // The level knob is greyed above 50, so these values turn greying on at 100, keep it at 55.5 and
  // lift it at 10.
  for (double v : reals) {
    time->Set(v);
    f.g->SetParameterFromPlug(FixturePlug::ParamTime, time->GetNormalized());
    f.level->SetGrayed(v > 50.0);
    f.g->SetParameterFromPlug(FixturePlug::ParamMix, v / 100.0);
    f.g->Tick();
    // Copied before DrawAll paints over the result of the tick.
    const Canvas incremental = f.g->GetCanvas();
    f.g->DrawAll();
    EXPECT_EQ(pixels::CountDifferent(incremental, f.g->GetCanvas(), incremental.Bounds()), 0) << v;
  }
}

TEST(EditorRedraw, ValueEntryFieldIsDrawnOverTheStripAndRemovedWhenClosed) {
  FixtureEditor f;
  const Canvas before = f.g->GetCanvas();
  f.g->OnMouseDown(184, 75, MouseMods{true});
  f.g->OnMouseUp(184, 75, MouseMods{true});
  ASSERT_TRUE(f.g->GetValueEntry().IsOpen());
  f.g->Tick();
  const Rect area = f.g->GetValueEntry().Area();
  EXPECT_EQ(area, (Rect{163, 70, 207, 91}));
  // Right and bottom are exclusive, so the last pixels inside are at 206 and 90.
  EXPECT_EQ(f.g->GetCanvas().Pixel(area.left, area.bottom - 1), 0xFFFFFFu);
  EXPECT_EQ(f.g->GetCanvas().Pixel(area.right - 1, area.top), 0xFFFFFFu);
  f.g->OnFocusLost();
  f.g->Tick();
  // Nothing was typed, so the whole canvas must return to its earlier state, value text included.
  EXPECT_EQ(pixels::CountDifferent(f.g->GetCanvas(), before, before.Bounds()), 0);
}
