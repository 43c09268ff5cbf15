// The CLAP editor in a real X server (Xvfb, started here), embedded by our own host the way a
// CLAP host embeds one: gui create, scale, size and set_parent, the host's timer and descriptor
// callbacks as its run loop makes them; every edit must come back as parameter events with
// gestures through the next flush.
#include <gtest/gtest.h>

#include <poll.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "ClapRig.h"
#include "framework/graphics/IGraphics.h"
#include "plugin/OrtelStereoCompressor.h"
#include "tests/editor/EditorPixels.h"

#include "tests/editor/EditorScreens.h"
#include "tests/editor/HostWindowFixture.h"

#include <X11/extensions/XTest.h>

namespace {

class ClapEditorInX11 : public HostWindowInX11 {
protected:
  void SetUp() override {
    HostWindowInX11::SetUp();
    if (HasFatalFailure()) return;
    inst = std::make_unique<claprig::Instance>(clapHost);
  }
  void TearDown() override {
    if (inst && created) inst->Gui().destroy(inst->plugin);
    inst.reset();
    HostWindowInX11::TearDown();
  }

  bool Create() {
    created = inst->Gui().create(inst->plugin, clap::kWindowApiX11, false);
    return created;
  }
  bool Embed() {
    clap::window parent{};
    parent.api = clap::kWindowApiX11;
    parent.x11 = host;
    return inst->Gui().set_parent(inst->plugin, &parent);
  }

  // One turn of the host's run loop: the descriptors that are readable, then every timer.
  void Turn() {
    for (int fd : std::vector<int>(clapHost.fds)) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 0) > 0) fdSupport()->on_fd(inst->plugin, fd, clap::kPosixFdRead);
    }
    for (const claprig::Host::Timer& t : std::vector<claprig::Host::Timer>(clapHost.timers))
      timerSupport()->on_timer(inst->plugin, t.id);
  }
  // Turns until `done` holds after a flush, or a generous deadline passes (a failure then).
  std::vector<std::string> EventsWhen(
      const std::function<bool(const std::vector<std::string>&)>& done) {
    std::vector<std::string> events;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
      XSync(d, False);
      Turn();
      inst->Flush(nullptr, &out);
      for (std::string& e : out.Take())
        if (events.empty() || e != events.back()) events.push_back(std::move(e));
      if (done(events)) break;
      pollfd p{ConnectionNumber(d), POLLIN, 10};
      poll(&p, 1, 10);
    }
    return events;
  }
  // Turns until the window shows `expected`, or the deadline passes; answers the difference.
  int DifferenceAfterDrawing(const Canvas& expected) {
    int different = -1;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (different != 0 && std::chrono::steady_clock::now() < end) {
      Turn();
      XSync(d, False);
      different = pixels::CountDifferent(Screenshot(d, host, 0, 0), expected, Rect{0, 0, 645, 200});
    }
    return different;
  }
  const clap::plugin_timer_support* timerSupport() {
    return inst->Ext<clap::plugin_timer_support>(clap::kExtTimerSupport);
  }
  const clap::plugin_posix_fd_support* fdSupport() {
    return inst->Ext<clap::plugin_posix_fd_support>(clap::kExtPosixFdSupport);
  }

  claprig::Host clapHost;
  std::unique_ptr<claprig::Instance> inst;
  claprig::OutputEvents out;
  bool created = false;
};

const IParam& Param(int idx) {
  static OrtelStereoCompressor plug;
  return *plug.GetParam(idx);
}

TEST_F(ClapEditorInX11, EmbedsDrawsAndReportsAClickAndADragWithGestures) {
  const clap::plugin_gui& gui = inst->Gui();
  EXPECT_TRUE(gui.is_api_supported(inst->plugin, clap::kWindowApiX11, false));
  EXPECT_FALSE(gui.is_api_supported(inst->plugin, clap::kWindowApiX11, true));
  EXPECT_FALSE(gui.is_api_supported(inst->plugin, clap::kWindowApiWayland, false));
  const char* api = nullptr;
  bool floating = true;
  ASSERT_TRUE(gui.get_preferred_api(inst->plugin, &api, &floating));
  EXPECT_STREQ(api, clap::kWindowApiX11);
  EXPECT_FALSE(floating);
  EXPECT_FALSE(gui.create(inst->plugin, clap::kWindowApiX11, true));

  ASSERT_TRUE(Create());
  EXPECT_FALSE(gui.create(inst->plugin, clap::kWindowApiX11, false));  // one at a time
  ASSERT_TRUE(gui.set_scale(inst->plugin, 1.0));
  EXPECT_FALSE(gui.can_resize(inst->plugin));
  std::uint32_t w = 0, h = 0;
  ASSERT_TRUE(gui.get_size(inst->plugin, &w, &h));
  EXPECT_EQ(w, 645u);
  EXPECT_EQ(h, 200u);
  EXPECT_FALSE(gui.set_size(inst->plugin, 800, 300));
  EXPECT_TRUE(gui.set_size(inst->plugin, 645, 200));
  ASSERT_TRUE(Embed());
  EXPECT_FALSE(Embed());  // already embedded
  EXPECT_TRUE(gui.show(inst->plugin));

  // Driven by the host's run loop: one timer at the editor's tick, the X connection watched.
  ASSERT_EQ(clapHost.timers.size(), 1u);
  EXPECT_EQ(clapHost.timers[0].periodMs, static_cast<std::uint32_t>(IGraphics::kTickIntervalMs));
  ASSERT_EQ(clapHost.fds.size(), 1u);
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  ASSERT_TRUE(XQueryTree(d, host, &root, &parent, &children, &count));
  EXPECT_EQ(count, 1u);
  if (children) XFree(children);
  EXPECT_EQ(DifferenceAfterDrawing(Offscreen()), 0);

  // A value the host sets shows in the editor, and is not echoed back.
  claprig::InputEvents fromHost;
  fromHost.Value(ParamThresholdCh1, -12.5);
  inst->Flush(&fromHost, &out);
  const double threshold = Param(ParamThresholdCh1).ToNormalized(-12.5);
  EXPECT_EQ(DifferenceAfterDrawing(Offscreen({{ParamThresholdCh1, threshold}})), 0);
  EXPECT_TRUE(out.Take().empty());

  // A click on the middle/side switch: begin, the real value, end; the host was asked for a
  // flush, the plug-in not processing.
  const int flushesBefore = clapHost.flushRequests;
  XTestFakeMotionEvent(d, DefaultScreen(d), 40, 50, CurrentTime);
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XFlush(d);
  const std::string ms = std::to_string(ParamMiddleSide);
  const std::vector<std::string> click = {"begin " + ms, "value " + ms, "end " + ms};
  EXPECT_EQ(EventsWhen([&](const auto& e) { return e.size() >= click.size(); }), click);
  EXPECT_EQ(out.values[ParamMiddleSide], 1.0);
  EXPECT_EQ(inst->Value(ParamMiddleSide), 1.0);
  EXPECT_GT(clapHost.flushRequests, flushesBefore);

  // Drag the attack knob up 64 pixels, a quarter of its travel: one
  // gesture around the values.
  const std::string at = std::to_string(ParamAttackCh1);
  FakeAttackKnobDrag(d);
  const std::vector<std::string> drag = {"begin " + at, "value " + at, "end " + at};
  EXPECT_EQ(EventsWhen([&](const auto& e) { return !e.empty() && e.back() == "end " + at; }), drag);
  const IParam& attack = Param(ParamAttackCh1);
  const double expected = attack.FromNormalized(attack.ToNormalized(10.0) + 0.25);
  EXPECT_DOUBLE_EQ(out.values[ParamAttackCh1], expected);
  EXPECT_EQ(inst->Value(ParamAttackCh1), out.values[ParamAttackCh1]);
  EXPECT_EQ(out.notLive, 0);  // every event of an edit in the editor is marked live

  // Closing gives the host its timer and descriptor back.
  gui.destroy(inst->plugin);
  created = false;
  EXPECT_TRUE(clapHost.timers.empty());
  EXPECT_TRUE(clapHost.fds.empty());
}

// While processing, the block reports the edits; a stop with edits left asks for a callback on
// the main thread, which asks for the flush that reports them.
TEST_F(ClapEditorInX11, EditsWhileProcessingGoOutWithTheBlocks) {
  ASSERT_TRUE(inst->Activate());
  ASSERT_TRUE(inst->Start());
  ASSERT_TRUE(Create());
  ASSERT_TRUE(Embed());
  ASSERT_EQ(DifferenceAfterDrawing(Offscreen()), 0);
  const int flushesBefore = clapHost.flushRequests;
  XTestFakeMotionEvent(d, DefaultScreen(d), 40, 50, CurrentTime);
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XFlush(d);
  claprig::Audio<float> in = rig::TestSignal<float>(256), audio(256);
  std::vector<std::string> events;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (events.size() < 3 && std::chrono::steady_clock::now() < end) {
    XSync(d, False);
    Turn();
    ASSERT_EQ(claprig::Process(*inst, &in, &audio, 0, 256, nullptr, &out), clap::kProcessContinue);
    for (std::string& e : out.Take()) events.push_back(std::move(e));
  }
  const std::string ms = std::to_string(ParamMiddleSide);
  EXPECT_EQ(events, (std::vector<std::string>{"begin " + ms, "value " + ms, "end " + ms}));
  EXPECT_EQ(clapHost.flushRequests, flushesBefore);

  // An edit the last block missed.
  XTestFakeMotionEvent(d, DefaultScreen(d), 40, 135, CurrentTime);  // the link switch
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XFlush(d);
  const std::string link = std::to_string(ParamLinkChannels);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (inst->Value(ParamLinkChannels) != 1.0 && std::chrono::steady_clock::now() < until) {
    XSync(d, False);
    Turn();
  }
  ASSERT_EQ(inst->Value(ParamLinkChannels), 1.0);
  const int callbacksBefore = clapHost.callbackRequests;
  inst->Stop();
  EXPECT_EQ(clapHost.callbackRequests, callbacksBefore + 1);
  inst->plugin->on_main_thread(inst->plugin);
  EXPECT_EQ(clapHost.flushRequests, flushesBefore + 1);
  inst->Flush(nullptr, &out);
  EXPECT_EQ(out.Take(),
            (std::vector<std::string>{"begin " + link, "value " + link, "end " + link}));
}

// Our child window's map state as the server has it.
int MapState(Display* d, Window parentWindow) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(d, parentWindow, &root, &parent, &children, &count) || count != 1) {
    if (children) XFree(children);
    return -1;
  }
  XWindowAttributes a{};
  const Status got = XGetWindowAttributes(d, children[0], &a);
  XFree(children);
  return got ? a.map_state : -1;
}

// Hidden, the editor is unmapped and gives its timer back, so the host's loop no longer ticks
// it; shown again, it ticks and draws what changed meanwhile. Nothing to show or hide before
// it is embedded.
TEST_F(ClapEditorInX11, HidingUnmapsAndStopsTheTickShowingResumesBoth) {
  const clap::plugin_gui& gui = inst->Gui();
  ASSERT_TRUE(Create());
  EXPECT_FALSE(gui.show(inst->plugin));
  EXPECT_FALSE(gui.hide(inst->plugin));
  ASSERT_TRUE(Embed());
  ASSERT_TRUE(gui.show(inst->plugin));
  ASSERT_EQ(DifferenceAfterDrawing(Offscreen()), 0);
  EXPECT_EQ(MapState(d, host), IsViewable);

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(gui.hide(inst->plugin));
    EXPECT_TRUE(gui.hide(inst->plugin));  // twice is once
    XSync(d, False);
    EXPECT_TRUE(clapHost.timers.empty());
    EXPECT_EQ(MapState(d, host), IsUnmapped);
    Turn();  // the descriptor may still be served: nothing maps the window again
    XSync(d, False);
    EXPECT_EQ(MapState(d, host), IsUnmapped);

    claprig::InputEvents fromHost;
    const double value = round == 0 ? -12.5 : -30.0;
    fromHost.Value(ParamThresholdCh1, value);
    inst->Flush(&fromHost);
    ASSERT_TRUE(gui.show(inst->plugin));
    EXPECT_TRUE(gui.show(inst->plugin));
    ASSERT_EQ(clapHost.timers.size(), 1u);
    EXPECT_EQ(clapHost.timers[0].periodMs, static_cast<std::uint32_t>(IGraphics::kTickIntervalMs));
    XSync(d, False);
    EXPECT_EQ(MapState(d, host), IsViewable);
    const double threshold = Param(ParamThresholdCh1).ToNormalized(value);
    EXPECT_EQ(DifferenceAfterDrawing(Offscreen({{ParamThresholdCh1, threshold}})), 0);
  }
}

// A descriptor the host reports as failed is given back with the timer (both would read the
// broken connection); the editor still closes cleanly.
TEST_F(ClapEditorInX11, AFailedDescriptorIsGivenBackWithTheTimer) {
  ASSERT_TRUE(Create());
  ASSERT_TRUE(Embed());
  ASSERT_EQ(clapHost.fds.size(), 1u);
  ASSERT_EQ(clapHost.timers.size(), 1u);
  const int fd = clapHost.fds[0];
  const clap::id timer = clapHost.timers[0].id;
  fdSupport()->on_fd(inst->plugin, fd, clap::kPosixFdRead | clap::kPosixFdError);
  EXPECT_TRUE(clapHost.fds.empty());
  EXPECT_TRUE(clapHost.timers.empty());
  // Late calls for what was given back do nothing; hide and show keep it stopped.
  fdSupport()->on_fd(inst->plugin, fd, clap::kPosixFdRead);
  timerSupport()->on_timer(inst->plugin, timer);
  EXPECT_TRUE(inst->Gui().hide(inst->plugin));
  EXPECT_TRUE(inst->Gui().show(inst->plugin));
  EXPECT_TRUE(clapHost.timers.empty());
  inst->Gui().destroy(inst->plugin);
  created = false;
  EXPECT_TRUE(clapHost.fds.empty());
}

TEST_F(ClapEditorInX11, FollowsTheHostsScaleAndNeedsItsTimer) {
  ASSERT_TRUE(Create());
  const clap::plugin_gui& gui = inst->Gui();
  EXPECT_FALSE(gui.set_scale(inst->plugin, 0.5));
  EXPECT_FALSE(gui.set_scale(inst->plugin, 5.0));
  ASSERT_TRUE(gui.set_scale(inst->plugin, 2.0));
  std::uint32_t w = 0, h = 0;
  ASSERT_TRUE(gui.get_size(inst->plugin, &w, &h));
  EXPECT_EQ(w, 1290u);
  EXPECT_EQ(h, 400u);
  ASSERT_TRUE(Embed());
  EXPECT_EQ(DifferenceAfterDrawing(Offscreen({}, 2.0)), 0);
  // A new scale while embedded resizes the window and asks the host for the room.
  ASSERT_TRUE(gui.set_scale(inst->plugin, 1.0));
  EXPECT_EQ(clapHost.resizeRequests, (std::vector<std::uint32_t>{645, 200}));
  EXPECT_EQ(DifferenceAfterDrawing(Offscreen()), 0);
  gui.destroy(inst->plugin);

  // A host without timers cannot drive the editor: nothing is opened.
  clapHost.offerTimers = false;
  ASSERT_TRUE(Create());
  EXPECT_FALSE(Embed());
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  ASSERT_TRUE(XQueryTree(d, host, &root, &parent, &children, &count));
  if (children) XFree(children);
  EXPECT_EQ(count, 0u);
  EXPECT_TRUE(clapHost.fds.empty());
}

// The host closes the editor mid-drag, the button still down: the gesture ends with the
// window, and a window opened again takes the next drag as a gesture of its own.
TEST_F(ClapEditorInX11, ClosingMidDragEndsTheGesture) {
  ASSERT_TRUE(Create());
  ASSERT_TRUE(Embed());
  ASSERT_EQ(DifferenceAfterDrawing(Offscreen()), 0);
  const std::string at = std::to_string(ParamAttackCh1);
  FakeAttackKnobDragUp(d);
  ASSERT_EQ(EventsWhen([](const auto& e) { return e.size() >= 2; }),
            (std::vector<std::string>{"begin " + at, "value " + at}));
  inst->Gui().destroy(inst->plugin);
  created = false;
  inst->Flush(nullptr, &out);
  EXPECT_EQ(out.Take(), std::vector<std::string>{"end " + at});
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XFlush(d);

  ASSERT_TRUE(Create());
  ASSERT_TRUE(Embed());
  const IParam& attack = Param(ParamAttackCh1);
  ASSERT_EQ(DifferenceAfterDrawing(
                Offscreen({{ParamAttackCh1, attack.ToNormalized(inst->Value(ParamAttackCh1))}})),
            0);
  FakeAttackKnobDrag(d);
  EXPECT_EQ(EventsWhen([&](const auto& e) { return !e.empty() && e.back() == "end " + at; }),
            (std::vector<std::string>{"begin " + at, "value " + at, "end " + at}));
}

// A host that destroys the editor synchronously inside request_flush, asked for by the press's
// begin or by the drag's first value: the window goes once its event handling has returned, the
// gesture is ended, and the host has its timer and descriptor back.
TEST_F(ClapEditorInX11, SurvivesADestroyInsideTheFlushRequestOfAnEdit) {
  const std::string at = std::to_string(ParamAttackCh1);
  const IParam& attack = Param(ParamAttackCh1);
  for (const int destroyAt : {1, 2}) {
    SCOPED_TRACE(destroyAt);
    ASSERT_TRUE(Create());
    ASSERT_TRUE(Embed());
    ASSERT_EQ(DifferenceAfterDrawing(
                  Offscreen({{ParamAttackCh1, attack.ToNormalized(inst->Value(ParamAttackCh1))}})),
              0);
    int requests = 0;
    clapHost.onFlushRequest = [&] {
      if (++requests != destroyAt) return;
      inst->Gui().destroy(inst->plugin);
      created = false;
    };
    FakeAttackKnobDragUp(d);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (created && std::chrono::steady_clock::now() < end) {
      XSync(d, False);
      Turn();
      pollfd p{ConnectionNumber(d), POLLIN, 10};
      poll(&p, 1, 10);
    }
    clapHost.onFlushRequest = nullptr;
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XFlush(d);
    ASSERT_FALSE(created);
    inst->Flush(nullptr, &out);
    const std::vector<std::string> events = out.Take();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), "begin " + at);
    EXPECT_EQ(events.back(), "end " + at);
    EXPECT_TRUE(clapHost.timers.empty());
    EXPECT_TRUE(clapHost.fds.empty());
    XSync(d, False);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    ASSERT_TRUE(XQueryTree(d, host, &root, &parent, &children, &count));
    EXPECT_EQ(count, 0u);
    if (children) XFree(children);
  }
}

}  // namespace
