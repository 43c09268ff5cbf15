#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <typeinfo>

#include "EditorPixels.h"
#include "OffscreenEditor.h"
#include "framework/graphics/FrameForValue.h"
#include "framework/graphics/IBitmapControl.h"
#include "framework/graphics/IGraphics.h"
#include "framework/graphics/IKnobMultiControl.h"
#include "framework/graphics/ISwitchControl.h"
#include "plugin/GainReductionMeter.h"
#include "plugin/IKnobMultiControlText.h"
#include "plugin/OrtelStereoCompressor.h"

namespace {

const MouseMods kLeft{true};

// Reaches the protected member that the greying works on.
struct Compressor : OrtelStereoCompressor {
  using OrtelStereoCompressor::channel2_controls;
};

struct Editor {
  Compressor plug;
  IGraphics* g = GetEditor(plug);
  IGraphics::ScopedView view{*g};
  Editor() { g->DrawAll(); }
  IControl* At(int order) const { return g->GetControl(order); }
  IKnobMultiControlText* Text(int order) const {
    return dynamic_cast<IKnobMultiControlText*>(At(order));
  }
  void Click(int x, int y) {
    g->OnMouseDown(x, y, kLeft);
    g->OnMouseUp(x, y, kLeft);
    g->Tick();
  }
  // The host's road for automation: inside a processing call, under the instance lock.
  void Automate(int param, double normalized) {
    const ParamChange change{static_cast<uint32_t>(param), normalized};
    HostBlock block;
    block.changes = &change;
    block.numChanges = 1;
    ASSERT_TRUE(plug.ProcessHostBlock(block));
    g->Tick();
  }
};

enum class Kind { Background, ValueKnob, PlainKnob, Switch, Meter };

struct Row {
  Kind kind;
  int param;
  Rect rect;
  int bitmapId;
  const char* unit;
};

// Drawing order, parameter, rectangle, bitmap and unit of every control.
const Row kLayout[] = {
    {Kind::Background, -1, {0, 0, 645, 200}, 101, nullptr},
    {Kind::ValueKnob, ParamAttackCh1, {163, 26, 206, 90}, 102, "ms"},
    {Kind::ValueKnob, ParamReleaseCh1, {232, 26, 275, 90}, 102, "ms"},
    {Kind::ValueKnob, ParamThresholdCh1, {301, 26, 344, 90}, 102, "dB"},
    {Kind::ValueKnob, ParamRatioCh1, {370, 26, 413, 90}, 102, ""},
    {Kind::PlainKnob, ParamSoftnessCh1, {439, 26, 482, 69}, 102, nullptr},
    {Kind::ValueKnob, ParamMakeupGainCh1, {508, 26, 551, 90}, 102, "dB"},
    {Kind::ValueKnob, ParamAttackCh2, {163, 111, 206, 175}, 102, "ms"},
    {Kind::ValueKnob, ParamReleaseCh2, {232, 111, 275, 175}, 102, "ms"},
    {Kind::ValueKnob, ParamThresholdCh2, {301, 111, 344, 175}, 102, "dB"},
    {Kind::ValueKnob, ParamRatioCh2, {370, 111, 413, 175}, 102, ""},
    {Kind::PlainKnob, ParamSoftnessCh2, {439, 111, 482, 154}, 102, nullptr},
    {Kind::ValueKnob, ParamMakeupGainCh2, {508, 111, 551, 175}, 102, "dB"},
    {Kind::PlainKnob, ParamDryWet, {577, 68, 620, 111}, 103, nullptr},
    {Kind::Switch, ParamMiddleSide, {25, 36, 78, 68}, 104, nullptr},
    {Kind::Switch, ParamLinkChannels, {25, 121, 78, 153}, 104, nullptr},
    {Kind::Switch, ParamEnableCh1, {94, 36, 147, 68}, 104, nullptr},
    {Kind::Switch, ParamEnableCh2, {94, 121, 147, 153}, 104, nullptr},
    {Kind::Meter, -1, {567, 132, 642, 188}, 0, nullptr},
};

const Image* ImageOf(int id) {
  return LoadResourceImage(id, "x.png");
}

FramedBitmap Strip(int id) {
  const Image* img = ImageOf(id);
  return FramedBitmap{img, img->Width(), img->Height(), id == 104 ? 2 : 43, false};
}

// The knob image of a value knob or a plain knob.
Rect ImageRect(const IControl* c) {
  if (auto* t = dynamic_cast<const IKnobMultiControlText*>(c)) return t->image_rect;
  return c->GetRect();
}

const int kChannel2Orders[] = {7, 8, 9, 10, 11, 12};

}  // namespace

TEST(CompressorEditor, ControlsInTheirOrderWithTheirParametersRectanglesAndBitmaps) {
  Editor e;
  ASSERT_EQ(e.g->NControls(), 19);
  EXPECT_EQ(e.g->Width(), 645);
  EXPECT_EQ(e.g->Height(), 200);
  EXPECT_TRUE(e.g->LoadErrors().empty());
  for (int i = 0; i < 19; ++i) {
    SCOPED_TRACE(i);
    const Row& row = kLayout[i];
    IControl* c = e.At(i);
    EXPECT_EQ(c->ParamIdx(), row.param);
    EXPECT_EQ(c->GetRect(), row.rect);
    EXPECT_FALSE(c->IsGrayed());
    const Image* expected = ImageOf(row.bitmapId);
    switch (row.kind) {
      case Kind::Background:
        EXPECT_EQ(typeid(*c), typeid(IBitmapControl));
        EXPECT_EQ(c->GetBlend().method, Blend::kCopy);
        EXPECT_EQ(static_cast<IBitmapControl*>(c)->GetBitmap().image, expected);
        break;
      case Kind::ValueKnob: {
        auto* t = dynamic_cast<IKnobMultiControlText*>(c);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->unit, row.unit);
        EXPECT_EQ(t->bitmap.image, expected);
        EXPECT_EQ(t->text_rect,
                  (Rect{row.rect.left, row.rect.bottom - 20, row.rect.right, row.rect.bottom}));
        EXPECT_EQ(t->image_rect,
                  (Rect{row.rect.left, row.rect.top, row.rect.left + 43, row.rect.top + 43}));
        EXPECT_EQ(t->gearing, 4.0);
        EXPECT_TRUE(t->ValueEntryAllowed());
        const TextStyle& s = t->GetTextStyle();
        EXPECT_STREQ(s.fontName, "Verdana");
        EXPECT_EQ(s.size, 10);
        EXPECT_EQ(s.style, TextStyle::kBold);
        EXPECT_EQ(s.alignment, TextStyle::kCentre);
        EXPECT_EQ(s.textColour, (Colour{255, 0, 0, 0}));
        EXPECT_EQ(s.entryBackgroundColour, (Colour{255, 255, 255, 255}));
        EXPECT_EQ(s.entryTextColour, (Colour{255, 0, 0, 0}));
        break;
      }
      case Kind::PlainKnob: {
        EXPECT_EQ(typeid(*c), typeid(IKnobMultiControl));
        auto* k = static_cast<IKnobMultiControl*>(c);
        EXPECT_EQ(k->GetBitmap().image, expected);
        EXPECT_EQ(k->gearing, 4.0);
        EXPECT_FALSE(k->ValueEntryAllowed());
        break;
      }
      case Kind::Switch:
        EXPECT_EQ(typeid(*c), typeid(ISwitchControl));
        EXPECT_EQ(static_cast<ISwitchControl*>(c)->GetBitmap().image, expected);
        EXPECT_EQ(c->GetBlend().method, Blend::kAlpha);
        break;
      case Kind::Meter:
        EXPECT_EQ(typeid(*c), typeid(GainReductionMeter));
        break;
    }
  }
  for (int k = 0; k < 6; ++k) EXPECT_EQ(e.plug.channel2_controls[k], e.At(kChannel2Orders[k]));
}

TEST(CompressorEditor, FreshInstanceShowsTheDefaults) {
  Editor e;
  const Canvas& c = e.g->GetCanvas();
  const Canvas background = pixels::Background();
  const struct {
    int order;
    const char* text;
  } texts[] = {{1, "10.0 ms"}, {2, "10.0 ms"}, {3, "0.0 dB"}, {4, "2"},  {6, "0.0 dB"},
               {7, "10.0 ms"}, {8, "10.0 ms"}, {9, "0.0 dB"}, {10, "2"}, {12, "0.0 dB"}};
  for (const auto& t : texts) {
    SCOPED_TRACE(t.order);
    IKnobMultiControlText* knob = e.Text(t.order);
    EXPECT_EQ(pixels::TextMismatch(c, knob->GetTextStyle(), knob->text_rect, t.text,
                                   GainReductionMeter::kArea),
              0);
  }
  // Every knob and switch shows the frame of its parameter's default; dry/wet at 1 is frame 43.
  for (int i = 1; i < 18; ++i) {
    SCOPED_TRACE(i);
    const IControl* ctl = e.At(i);
    const FramedBitmap strip = Strip(kLayout[i].bitmapId);
    const int expected =
        FrameForValue(e.plug.GetParam(ctl->ParamIdx())->GetNormalized(), strip.frames);
    EXPECT_EQ(pixels::ShownFrame(c, background, strip, ImageRect(ctl)), expected);
  }
  EXPECT_EQ(pixels::ShownFrame(c, background, Strip(103), Rect{577, 68, 620, 111}), 43);
  EXPECT_EQ(pixels::ShownFrame(c, background, Strip(104), Rect{25, 36, 78, 68}), 1);
  EXPECT_EQ(pixels::ShownFrame(c, background, Strip(104), Rect{94, 36, 147, 68}), 2);

  // The softness and dry/wet knobs write nothing under themselves.
  for (const Rect& below :
       {Rect{425, 69, 497, 81}, Rect{425, 154, 497, 166}, Rect{560, 111, 640, 117}})
    EXPECT_EQ(pixels::CountDifferent(c, background, below), 0);
}

TEST(CompressorEditor, MakeupGainShowsDecibelsWhileTheHostSeesItsOwnLabel) {
  Editor e;
  e.Automate(ParamMakeupGainCh1, 0.5);  // 10 dB
  EXPECT_STREQ(e.plug.GetParam(ParamMakeupGainCh1)->GetLabel(), "-");
  IKnobMultiControlText* knob = e.Text(6);
  EXPECT_EQ(
      pixels::TextMismatch(e.g->GetCanvas(), knob->GetTextStyle(), knob->text_rect, "10.0 dB"), 0);
  e.Automate(ParamThresholdCh2, std::sqrt(27.5 / 40.0));  // -12.5 dB
  knob = e.Text(9);
  EXPECT_EQ(
      pixels::TextMismatch(e.g->GetCanvas(), knob->GetTextStyle(), knob->text_rect, "-12.5 dB"), 0);
}

TEST(CompressorEditor, MiddleSideSwitchHitsInsideItsRectangleOnly) {
  const struct {
    int x, y;
    double after;
  } presses[] = {{25, 36, 1.0}, {77, 67, 1.0}, {78, 36, 0.0}, {24, 36, 0.0}, {25, 68, 0.0}};
  for (const auto& p : presses) {
    SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
    Editor e;
    e.Click(p.x, p.y);
    EXPECT_EQ(e.plug.GetParamValue(ParamMiddleSide), p.after);
  }
  Editor e;
  e.Click(50, 50);
  e.Click(50, 50);
  EXPECT_EQ(e.plug.GetParamValue(ParamMiddleSide), 0.0);
}

TEST(CompressorEditor, ValueKnobImageAndStrip) {
  Editor e;
  e.Click(184, 69);  // row 69: a zero drag
  EXPECT_FALSE(e.g->GetValueEntry().IsOpen());
  EXPECT_DOUBLE_EQ(e.plug.GetParamValue(ParamAttackCh1), 10.0);
  e.Click(184, 70);  // row 70: the value strip
  ASSERT_TRUE(e.g->GetValueEntry().IsOpen());
  EXPECT_EQ(e.g->GetValueEntry().Text(), "10.0");
  for (char ch : std::string("25.75")) e.g->OnKeyDown(IGraphics::Key::Character, ch);
  e.g->OnKeyDown(IGraphics::Key::Enter);
  EXPECT_DOUBLE_EQ(e.plug.GetParamValue(ParamAttackCh1), 25.75);
  EXPECT_EQ(e.At(1)->GetValue(), 0.5);

  // Drag up 64 pixels: a quarter more, then a double click goes back to the default.
  e.g->OnMouseDown(184, 40, kLeft);
  e.g->OnMouseDrag(184, -24, kLeft);
  e.g->OnMouseUp(184, -24, kLeft);
  EXPECT_EQ(e.At(1)->GetValue(), 0.75);
  e.g->OnMouseDoubleClick(184, 40, kLeft);
  e.g->OnMouseUp(184, 40, kLeft);
  EXPECT_DOUBLE_EQ(e.plug.GetParamValue(ParamAttackCh1), 10.0);
}

TEST(CompressorEditor, LinkingGreysTheChannel2KnobsWhichThenTakeNoInput) {
  Editor e;
  const Canvas unlinked = e.g->GetCanvas();
  const Canvas background = pixels::Background();
  e.Click(30, 125);  // "Link channels" on
  ASSERT_EQ(e.plug.GetParamValue(ParamLinkChannels), 1.0);
  for (int i = 1; i < 18; ++i) {
    const bool channel2 = i >= 7 && i <= 12;
    EXPECT_EQ(e.At(i)->IsGrayed(), channel2) << i;
  }
  const Canvas& c = e.g->GetCanvas();
  for (int order : kChannel2Orders) {
    SCOPED_TRACE(order);
    const IControl* ctl = e.At(order);
    EXPECT_EQ(pixels::ShownFrame(c, background, Strip(102), ImageRect(ctl), 0.25),
              FrameForValue(ctl->GetValue(), 43));
    if (auto* t = e.Text(order)) {
      EXPECT_EQ(pixels::CountDifferent(c, unlinked, t->text_rect), 0);  // still black
    }
  }

  // Presses, drags and the wheel on the greyed knobs do nothing.
  double before[18];
  for (int i = 0; i < 18; ++i)
    before[i] = e.plug.GetParamValue(e.At(i)->ParamIdx() < 0 ? 0 : e.At(i)->ParamIdx());
  for (int order : kChannel2Orders) {
    const Rect r = e.At(order)->GetRect();
    const int x = r.left + 20, y = r.top + 20;
    e.g->OnMouseDown(x, y, kLeft);
    e.g->OnMouseDrag(x, y - 40, kLeft);
    e.g->OnMouseUp(x, y - 40, kLeft);
    e.g->OnMouseWheel(x, y, MouseMods{}, 4);
    e.Click(x, r.bottom - 5);
    EXPECT_FALSE(e.g->GetValueEntry().IsOpen());
  }
  for (int i = 0; i < 18; ++i)
    EXPECT_EQ(e.plug.GetParamValue(e.At(i)->ParamIdx() < 0 ? 0 : e.At(i)->ParamIdx()), before[i])
        << i;

  e.Click(30, 125);  // off again: restored at once
  for (int order : kChannel2Orders) EXPECT_FALSE(e.At(order)->IsGrayed());
  EXPECT_EQ(pixels::CountDifferent(e.g->GetCanvas(), unlinked, unlinked.Bounds()), 0);
}

TEST(CompressorEditor, HostAutomationAndRestoresReachTheControlsAndTheGreying) {
  Editor e;
  e.Automate(ParamLinkChannels, 1.0);
  for (int order : kChannel2Orders) EXPECT_TRUE(e.At(order)->IsGrayed());
  e.Automate(ParamDryWet, 0.5);
  EXPECT_EQ(e.At(13)->GetValue(), 0.5);
  EXPECT_EQ(pixels::ShownFrame(e.g->GetCanvas(), pixels::Background(), Strip(103),
                               Rect{577, 68, 620, 111}),
            22);

  // Restoring the default preset (link off) un-greys them and refreshes every control.
  ASSERT_TRUE(e.plug.RestorePreset(0));
  e.g->Tick();
  for (int order : kChannel2Orders) EXPECT_FALSE(e.At(order)->IsGrayed());
  EXPECT_EQ(e.At(13)->GetValue(), 1.0);
  // The double-click default stays the value at construction.
  EXPECT_EQ(e.At(13)->GetDefaultValue(), 1.0);
}

// The host's controller side (setParamNormalized: its own parameter view, automation read while
// stopped) moves the knob too, not only the value its text reads.
TEST(CompressorEditor, ControllerSideChangesReachTheControls) {
  Editor e;
  ASSERT_TRUE(e.plug.SetNormalized(ParamDryWet, 0.5));
  e.g->Tick();
  EXPECT_EQ(e.At(13)->GetValue(), 0.5);
  EXPECT_EQ(pixels::ShownFrame(e.g->GetCanvas(), pixels::Background(), Strip(103),
                               Rect{577, 68, 620, 111}),
            22);
  ASSERT_TRUE(e.plug.SetNormalized(ParamAttackCh1, 0.0));
  EXPECT_EQ(e.At(1)->GetValue(), 0.0);
  EXPECT_EQ(e.At(1)->GetDefaultValue(), e.plug.GetParam(ParamAttackCh1)->ToNormalized(10.0));
}

// The pixels are most of an idle instance's memory: they exist only while a view is open.
TEST(EditorViews, PixelsExistOnlyWhileAViewIsOpen) {
  OrtelStereoCompressor plug;
  IGraphics* g = GetEditor(plug);
  const auto hasPixels = [&] {
    return g->GetCanvas().Pixels().size() == static_cast<size_t>(g->Width()) * g->Height();
  };
  EXPECT_FALSE(g->HasView());
  EXPECT_TRUE(g->GetCanvas().Pixels().empty());
  EXPECT_EQ(g->Width(), 645);  // the size is known without pixels
  EXPECT_EQ(g->Height(), 200);
  g->DrawAll();  // nothing to draw into: nothing happens
  EXPECT_FALSE(g->Tick().HasArea());

  auto first = std::make_unique<IGraphics::ScopedView>(*g);
  EXPECT_TRUE(g->HasView());
  EXPECT_TRUE(hasPixels());
  {
    const IGraphics::ScopedView second(*g);
    EXPECT_TRUE(hasPixels());
  }
  EXPECT_TRUE(hasPixels());  // the first view still shows them
  IGraphics::ScopedView moved = std::move(*first);
  first.reset();
  EXPECT_TRUE(hasPixels());
  moved.Close();
  EXPECT_FALSE(g->HasView());
  EXPECT_TRUE(g->GetCanvas().Pixels().empty());
  g->CloseView();  // one close too many changes nothing
  const IGraphics::ScopedView again(*g);
  EXPECT_TRUE(hasPixels());
}

// A view opened after the pixels were released shows, on its first tick, what a fresh editor
// shows for the settings and scale of that moment, changes made while no view was open
// included.
TEST(EditorViews, AViewOpenedAgainShowsTheWholeEditorAsItIsNow) {
  for (const double scale : {1.0, 1.5, 2.0}) {
    OrtelStereoCompressor plug;
    plug.Initialize();
    IGraphics* g = GetEditor(plug);
    g->SetScale(scale);
    const Rect whole{0, 0, IGraphics::DevicePixels(645, scale),
                     IGraphics::DevicePixels(200, scale)};
    {
      const IGraphics::ScopedView view(*g);
      EXPECT_EQ(g->Tick(), whole) << scale;
      EXPECT_EQ(pixels::CountDifferent(g->GetCanvas(), Offscreen({}, scale), whole), 0) << scale;
    }
    plug.GetParam(ParamMiddleSide)->SetNormalized(1.0);
    plug.OnParameterChange(ParamMiddleSide);
    g->SetParameterFromPlug(ParamMiddleSide, 1.0);
    EXPECT_FALSE(g->Tick().HasArea());
    const IGraphics::ScopedView view(*g);
    EXPECT_EQ(g->GetCanvas().Width(), whole.right) << scale;
    EXPECT_EQ(g->Tick(), whole) << scale;
    EXPECT_EQ(
        pixels::CountDifferent(g->GetCanvas(), Offscreen({{ParamMiddleSide, 1.0}}, scale), whole),
        0)
        << scale;
  }
}
