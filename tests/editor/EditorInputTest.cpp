// The input part every platform's editor window shares, with a recording stand-in for the
// platform: what reaches the surface, the double click, capture, keyboard focus and the redraw
// policy (input drawn once per batch of events, nothing animated by input).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FixtureEditor.h"
#include "RenderCounter.h"
#include "framework/graphics/EditorInput.h"

namespace {

using Calls = std::vector<std::string>;

// Records what the shared part asks of the platform.
class RecordingPlatform final : public EditorInput::Platform {
public:
  void Present(const Rect& r) override {
    calls.push_back("present");
    presented = presented.Union(r);
  }
  void RedrawSoon() override { calls.push_back("soon"); }
  void Capture(bool on) override { calls.push_back(on ? "capture" : "release capture"); }
  void Keyboard(bool on) override { calls.push_back(on ? "keyboard" : "no keyboard"); }
  Calls Take() {
    Calls out;
    out.swap(calls);
    return out;
  }
  Calls calls;
  Rect presented;
};

// A control that records its presses and double clicks.
class Clicks final : public IControl {
public:
  Clicks(IPlugBase* plug, const Rect& r) : IControl(plug, r) {}
  void HandlePress(int, int, const MouseMods&) override { events.push_back("press"); }
  void HandleDoubleClick(int, int, const MouseMods&) override { events.push_back("double"); }
  bool Render(IGraphics&) override { return true; }
  std::vector<std::string> events;
};

constexpr EditorInput::DoubleClick kRule{400, 4};
const MouseMods kLeft{true};
const MouseMods kRight{false, true};

struct Rig {
  FixtureEditor f;
  RecordingPlatform platform;
  EditorInput input{*f.g, platform, kRule};
  RenderCounter* counter = nullptr;
  Clicks* clicks = nullptr;
  Rig() {
    // Over the Time knob's image, and a free place of its own for clicks.
    counter = static_cast<RenderCounter*>(
        f.g->AddControl(new RenderCounter(&f.plug, Rect{180, 36, 190, 46})));
    clicks = static_cast<Clicks*>(f.g->AddControl(new Clicks(&f.plug, Rect{400, 100, 450, 150})));
    f.g->DrawAll();
    counter->renders = 0;
    input.Opened();
  }
};

}  // namespace

// A drag of eight motions: the surface gets every one, the knob is drawn once, when the batch
// ends, and shown at once; the platform is asked once for the batch's end.
TEST(EditorInputRedraw, ADragIsDrawnOncePerBatchOfEventsAndAtItsEnd) {
  Rig r;
  const double before = r.f.time->GetValue();
  r.input.Press(184, 60, kLeft, 1000);
  for (int i = 1; i <= 8; ++i) r.input.Move(184, 60 - 8 * i, kLeft);
  EXPECT_EQ(r.counter->renders, 0);  // nothing drawn during the batch
  EXPECT_EQ(r.platform.Take(), (Calls{"capture", "no keyboard", "soon"}));
  EXPECT_NEAR(r.f.time->GetValue(), before + 0.25, 1e-12);

  r.input.EndOfBatch();
  EXPECT_EQ(r.counter->renders, 1);
  EXPECT_EQ(r.platform.Take(), (Calls{"present"}));
  EXPECT_TRUE(r.platform.presented.Intersects(FixtureEditor::kTimeRect));
  r.input.EndOfBatch();  // nothing new: nothing drawn or shown
  EXPECT_EQ(r.counter->renders, 1);
  EXPECT_TRUE(r.platform.Take().empty());

  // The next batch asks again, and is drawn once again.
  r.input.Move(184, -10, kLeft);
  r.input.Move(184, -12, kLeft);
  EXPECT_EQ(r.platform.Take(), (Calls{"soon"}));
  r.input.EndOfBatch();
  EXPECT_EQ(r.counter->renders, 2);
  r.input.Release(184, -12, kLeft);
  r.input.EndOfBatch();
  EXPECT_EQ(r.counter->renders, 2);  // the release changed nothing to draw
  EXPECT_EQ(r.counter->animations, 0);
}

// The platform calls: a batch asks once for its end; motions without a button do nothing.
TEST(EditorInputRedraw, EachBatchAsksTheWindowOnceForItsEnd) {
  Rig r;
  r.input.Move(300, 150, MouseMods{});
  EXPECT_TRUE(r.platform.Take().empty());
  r.input.Press(184, 60, kLeft, 1000);
  for (int i = 1; i <= 4; ++i) r.input.Move(184, 60 - i, kLeft);
  r.input.Release(184, 56, kLeft);
  EXPECT_EQ(r.platform.Take(),
            (Calls{"capture", "no keyboard", "soon", "release capture", "no keyboard"}));
}

// The timer animates (the meter reads its figure and falls by a tick's step); input never does,
// so that dragging a knob does not make the meter fall faster.
TEST(EditorInputRedraw, OnlyTheTimerAnimates) {
  Rig r;
  r.input.Press(184, 60, kLeft, 1000);
  r.input.Move(184, 50, kLeft);
  r.input.EndOfBatch();
  r.input.Wheel(184, 50, MouseMods{}, 1);
  r.input.EndOfBatch();
  EXPECT_EQ(r.counter->animations, 0);
  r.input.Tick();
  EXPECT_EQ(r.counter->animations, 1);
  // A tick also draws what input left due, and a batch end after it has nothing to do.
  r.input.Move(184, 40, kLeft);
  const int renders = r.counter->renders;
  r.input.Tick();
  EXPECT_EQ(r.counter->renders, renders + 1);
  r.input.EndOfBatch();
  EXPECT_EQ(r.counter->renders, renders + 1);
}

// What the system asks to be shown again is shown at the batch's end with what input changed.
TEST(EditorInputRedraw, ExposedAreasAreShownAtTheBatchEnd) {
  Rig r;
  r.input.Exposed(Rect{0, 0, 10, 10});
  r.input.Exposed(Rect{600, 190, 645, 200});
  EXPECT_EQ(r.platform.Take(), (Calls{"soon"}));
  r.input.EndOfBatch();
  EXPECT_EQ(r.platform.Take(), (Calls{"present"}));
  EXPECT_EQ(r.platform.presented, (Rect{0, 0, 645, 200}));
}

// Two left presses close in time and place make a double click; the press that completes one
// starts no new pair; the distance grows with the content scale; event times may wrap around.
TEST(EditorInputClicks, DoubleClicksByTimeAndDistance) {
  Rig r;
  const auto press = [&](int x, int y, uint32_t t, const MouseMods& mods = kLeft) {
    r.input.Press(x, y, mods, t);
    r.input.Release(x, y, mods);
  };
  press(420, 120, 1000);
  press(423, 116, 1400);  // 400 ms, 4 pixels: a double click
  press(423, 116, 1500);  // a third press is a single one
  press(420, 120, 2000);
  press(425, 120, 2100);  // 5 pixels away
  press(425, 120, 2501);  // 401 ms later
  EXPECT_EQ(r.clicks->events,
            (std::vector<std::string>{"press", "double", "press", "press", "press", "press"}));
  r.clicks->events.clear();

  press(420, 120, 0xFFFFFF00u);
  press(420, 120, 0x00000050u);  // 336 ms later, across the wrap
  // A right press between two left ones breaks the pair.
  press(420, 120, 5000);
  press(420, 120, 5100, kRight);
  press(420, 120, 5200);
  EXPECT_EQ(r.clicks->events,
            (std::vector<std::string>{"press", "double", "press", "press", "press"}));
  r.clicks->events.clear();

  r.f.g->SetScale(2.0);
  r.f.g->DrawAll();
  press(850, 250, 9000);
  press(858, 242, 9100);  // 8 device pixels at scale 2
  press(866, 250, 9200);
  press(875, 250, 9300);  // 9
  EXPECT_EQ(r.clicks->events, (std::vector<std::string>{"press", "double", "press", "press"}));
}

// The mouse is kept from a left press to its release, not for a right press; a capture the
// system took away is not released again; closing lets it go.
TEST(EditorInputClicks, CaptureFromLeftPressToRelease) {
  Rig r;
  r.input.Press(420, 120, kLeft, 1000);
  r.input.Release(420, 120, kLeft);
  r.input.Press(420, 120, kRight, 3000);
  r.input.Release(420, 120, kRight);
  Calls captures;
  for (const std::string& c : r.platform.Take())
    if (c.find("capture") != std::string::npos) captures.push_back(c);
  EXPECT_EQ(captures, (Calls{"capture", "release capture"}));

  r.input.Press(420, 120, kLeft, 5000);
  r.input.CaptureLost();
  r.input.Release(420, 120, kLeft);
  r.input.Press(420, 120, kLeft, 7000);
  r.platform.Take();
  r.input.Closing();
  EXPECT_EQ(r.platform.Take(), (Calls{"release capture"}));
}

// The keyboard is taken while the value entry is open and given back when it closes, by a key,
// by the timer (the entry closed without input) or by closing the window; a focus the system
// moved elsewhere is not given back again.
TEST(EditorInputKeys, KeyboardOnlyWhileTheValueEntryIsOpen) {
  Rig r;
  const auto keyboard = [&] {
    Calls out;
    for (const std::string& c : r.platform.Take())
      if (c.find("keyboard") != std::string::npos) out.push_back(c);
    return out;
  };
  r.input.Press(184, 70, kLeft, 1000);  // the Time knob's value strip
  r.input.Release(184, 70, kLeft);
  ASSERT_TRUE(r.input.WantsKeyboard());
  EXPECT_EQ(keyboard(), (Calls{"keyboard", "keyboard"}));
  r.input.Key(IGraphics::Key::Character, '5');
  r.input.Key(IGraphics::Key::Enter);
  EXPECT_FALSE(r.input.WantsKeyboard());
  EXPECT_EQ(keyboard(), (Calls{"keyboard", "no keyboard"}));
  EXPECT_DOUBLE_EQ(r.f.plug.GetParam(FixturePlug::ParamTime)->Value(), 5.0);

  r.input.Press(184, 70, kLeft, 3000);
  r.input.Release(184, 70, kLeft);
  r.f.g->CloseValueEntry();  // closed by something else than input
  keyboard();
  r.input.Tick();
  EXPECT_EQ(keyboard(), (Calls{"no keyboard"}));
  r.input.Tick();
  EXPECT_TRUE(keyboard().empty());

  r.input.Press(184, 70, kLeft, 5000);
  r.input.Release(184, 70, kLeft);
  r.input.FocusLost();  // the system moved the focus: the entry closes, nothing to give back
  EXPECT_FALSE(r.input.WantsKeyboard());
  keyboard();
  r.input.Tick();
  r.input.Closing();
  EXPECT_TRUE(keyboard().empty());

  r.input.Press(184, 70, kLeft, 7000);
  r.input.Release(184, 70, kLeft);
  keyboard();
  r.input.Closing();
  EXPECT_FALSE(r.input.WantsKeyboard());
  EXPECT_EQ(keyboard(), (Calls{"no keyboard"}));
}

// Keys the host hands over reach the surface, and the batch they make is drawn when it ends.
TEST(EditorInputKeys, HostKeysReachTheSurface) {
  Rig r;
  r.input.Press(184, 70, kLeft, 1000);
  r.input.Release(184, 70, kLeft);
  r.input.EndOfBatch();
  r.platform.Take();
  EXPECT_TRUE(r.input.HostKey(IGraphics::Key::Character, U'7'));
  EXPECT_EQ(r.platform.Take(), (Calls{"keyboard", "soon"}));
  r.input.EndOfBatch();
  EXPECT_EQ(r.platform.Take(), (Calls{"present"}));
}
