#include <gtest/gtest.h>

#include <cmath>

#include "FixtureEditor.h"

namespace {

using Events = std::vector<std::string>;
const MouseMods kLeft{true};

void OpenOn(FixtureEditor& f, const IKnobMultiControlText& knob) {
  const Rect r = knob.text_rect;
  f.g->OnMouseDown(r.left + 5, r.top + 3, kLeft);
  f.g->OnMouseUp(r.left + 5, r.top + 3, kLeft);
  f.host.Take();
}

void Type(FixtureEditor& f, const std::string& keys) {
  for (char c : keys) f.g->OnKeyDown(IGraphics::Key::Character, c);
}

}  // namespace

TEST(ValueEntryParse, StopsAtTheFirstCharacterThatIsNotPartOfANumber) {
  const struct {
    const char* text;
    double value;
  } cases[] = {{"", 0.0},      {"-", 0.0},       {"+", 0.0},
               {".", 0.0},     {"-.", 0.0},      {"25", 25.0},
               {"+25", 25.0},  {"-12.5", -12.5}, {"5.", 5.0},
               {".5", 0.5},    {"-.5", -0.5},    {"1.2.3", 1.2},
               {"12-3", 12.0}, {"--5", 0.0},     {"+-5", 0.0},
               {"0.1", 0.1},   {"007", 7.0},     {"1234567", 1234567.0}};
  for (const auto& c : cases) EXPECT_EQ(ValueEntry::Parse(c.text), c.value) << '"' << c.text << '"';
}

TEST(ValueEntry, OpensPrefilledWithTheBareNumberAllSelected) {
  FixtureEditor f;
  OpenOn(f, *f.time);
  const ValueEntry& e = f.g->GetValueEntry();
  ASSERT_TRUE(e.IsOpen());
  EXPECT_EQ(e.Text(), "10.0");  // no unit
  EXPECT_TRUE(e.AllSelected());
  EXPECT_EQ(e.ParamIdx(), FixturePlug::ParamTime);
  EXPECT_TRUE(f.g->WantsKeyboard());

  f.g->CloseValueEntry();
  OpenOn(f, *f.count);
  EXPECT_EQ(f.g->GetValueEntry().Text(), "2");
}

TEST(ValueEntry, TypedNumberIsClampedAndSentAsOneGesture) {
  const struct {
    const char* keys;
    int param;
    double real;
  } cases[] = {{"25", FixturePlug::ParamTime, 25.0},      {"250", FixturePlug::ParamTime, 100.0},
               {"-3", FixturePlug::ParamTime, 1.0},       {"", FixturePlug::ParamTime, 1.0},
               {"-12.5", FixturePlug::ParamLevel, -12.5}, {"+25", FixturePlug::ParamTime, 25.0},
               {"-99", FixturePlug::ParamLevel, -40.0},   {"7.6", FixturePlug::ParamCount, 7.6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    FixtureEditor f;
    IKnobMultiControlText* knob = c.param == FixturePlug::ParamTime    ? f.time
                                  : c.param == FixturePlug::ParamLevel ? f.level
                                                                       : f.count;
    OpenOn(f, *knob);
    if (*c.keys == '\0') f.g->OnKeyDown(IGraphics::Key::Backspace);
    Type(f, c.keys);
    EXPECT_TRUE(f.g->OnKeyDown(IGraphics::Key::Enter));
    EXPECT_FALSE(f.g->GetValueEntry().IsOpen());
    const IParam* p = f.plug.GetParam(c.param);
    EXPECT_NEAR(p->Value(), c.real, 1e-9);
    EXPECT_EQ(knob->GetValue(), p->ToNormalized(c.real));
    const std::string idx = std::to_string(c.param);
    EXPECT_EQ(f.host.Take(), (Events{"begin " + idx, "perform " + idx, "end " + idx}));
  }
}

TEST(ValueEntry, SameValueIsNotSentAgain) {
  FixtureEditor f;
  OpenOn(f, *f.time);
  f.g->OnKeyDown(IGraphics::Key::Enter);  // "10.0" as pre-filled
  EXPECT_TRUE(f.host.Take().empty());
  EXPECT_TRUE(f.plug.TakeChanges().empty());
}

TEST(ValueEntry, OnlyNumberCharactersAndAtMostSeven) {
  FixtureEditor f;
  OpenOn(f, *f.time);
  Type(f, "a");  // refused: the selection stays
  EXPECT_EQ(f.g->GetValueEntry().Text(), "10.0");
  EXPECT_TRUE(f.g->GetValueEntry().AllSelected());
  Type(f, "1x2 3e4,56789");
  EXPECT_EQ(f.g->GetValueEntry().Text(), "1234567");
  f.g->OnKeyDown(IGraphics::Key::Backspace);
  f.g->OnKeyDown(IGraphics::Key::Backspace);
  Type(f, "-+.");
  EXPECT_EQ(f.g->GetValueEntry().Text(), "12345-+");
  f.g->OnKeyDown(IGraphics::Key::Other);
  EXPECT_EQ(f.g->GetValueEntry().Text(), "12345-+");
  // "12345-+" reads as 12345, clamped to 100.
  f.g->OnKeyDown(IGraphics::Key::Enter);
  EXPECT_DOUBLE_EQ(f.plug.GetParamValue(FixturePlug::ParamTime), 100.0);
}

TEST(ValueEntry, ClosesWithoutApplying) {
  const struct {
    const char* how;
    void (*close)(FixtureEditor&);
  } cases[] = {
      {"focus lost", [](FixtureEditor& f) { f.g->OnFocusLost(); }},
      {"wheel", [](FixtureEditor& f) { f.g->OnMouseWheel(184, 40, MouseMods{}, 1); }},
      {"escape", [](FixtureEditor& f) { f.g->OnKeyDown(IGraphics::Key::Escape); }},
      {"press elsewhere",
       [](FixtureEditor& f) {
         f.g->OnMouseDown(5, 190, kLeft);
         f.g->OnMouseUp(5, 190, kLeft);
       }},
      {"greyed meanwhile",
       [](FixtureEditor& f) {
         f.time->SetGrayed(true);
         f.g->Tick();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    FixtureEditor f;
    const double before = f.time->GetValue();
    OpenOn(f, *f.time);
    Type(f, "50");
    c.close(f);
    EXPECT_FALSE(f.g->GetValueEntry().IsOpen());
    EXPECT_FALSE(f.g->OnKeyDown(IGraphics::Key::Enter));  // keys go back to the host
    EXPECT_EQ(f.time->GetValue(), before);
    EXPECT_DOUBLE_EQ(f.plug.GetParamValue(FixturePlug::ParamTime), 10.0);
    EXPECT_TRUE(f.host.Take().empty());
  }
}

TEST(ValueEntry, PressInsideTheFieldKeepsItOpen) {
  FixtureEditor f;
  OpenOn(f, *f.time);
  Type(f, "3");
  f.g->OnMouseDown(190, 80, kLeft);
  f.g->OnMouseUp(190, 80, kLeft);
  f.g->OnMouseDoubleClick(190, 80, kLeft);
  f.g->OnMouseUp(190, 80, kLeft);
  ASSERT_TRUE(f.g->GetValueEntry().IsOpen());
  EXPECT_EQ(f.g->GetValueEntry().Text(), "3");
  EXPECT_TRUE(f.host.Take().empty());
}

TEST(ValueEntry, OnlyForContinuousParameters) {
  FixtureEditor f;
  f.g->OpenValueEntry(f.toggle, FixturePlug::ParamSwitch, Rect{25, 36, 78, 68});
  EXPECT_FALSE(f.g->GetValueEntry().IsOpen());
  f.g->OpenValueEntry(f.toggle, 99, Rect{25, 36, 78, 68});
  EXPECT_FALSE(f.g->GetValueEntry().IsOpen());
  EXPECT_FALSE(f.g->OnKeyDown(IGraphics::Key::Character, '1'));
}
