// The editor in a real X server (Xvfb, started here): our host opens the module's view in a
// window of its own, drives it with its run loop, takes screenshots and clicks with XTest.
#include <gtest/gtest.h>

// The framework's headers before Xlib's macros.
#include "../host/EditRecorder.h"
#include "../host/Vst3Rig.h"
#include "CountedEditor.h"
#include "EditorPixels.h"
#include "framework/graphics/IGraphics.h"
#include "framework/graphics/X11EditorWindow.h"
#include "host/vst3/abi/view.h"
#include "plugin/OrtelStereoCompressor.h"

#include "EditorScreens.h"
#include "HostWindowFixture.h"
#include "framework/graphics/X11ErrorTrap.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The host's run loop: poll() over the registered descriptors, timers by their intervals.
class RunLoop final : public vst3client::HostObject<vst3::linux_ui::IRunLoop> {
public:
  vst3::tresult queryInterface(const vst3::TUID iid, void** obj) noexcept override {
    return QueryOwn(iid, obj);
  }
  vst3::tresult registerEventHandler(vst3::linux_ui::IEventHandler* h, int fd) noexcept override {
    if (!h) return vst3::kInvalidArgument;
    h->addRef();
    handlers.push_back({h, fd});
    return vst3::kResultOk;
  }
  vst3::tresult unregisterEventHandler(vst3::linux_ui::IEventHandler* h) noexcept override {
    for (auto it = handlers.begin(); it != handlers.end(); ++it)
      if (it->handler == h) {
        it->handler->release();
        handlers.erase(it);
        return vst3::kResultOk;
      }
    return vst3::kInvalidArgument;
  }
  vst3::tresult registerTimer(vst3::linux_ui::ITimerHandler* t, uint64_t ms) noexcept override {
    if (!t || ms == 0) return vst3::kInvalidArgument;
    t->addRef();
    timers.push_back(
        {t, std::chrono::milliseconds(ms), Clock::now() + std::chrono::milliseconds(ms)});
    return vst3::kResultOk;
  }
  vst3::tresult unregisterTimer(vst3::linux_ui::ITimerHandler* t) noexcept override {
    for (auto it = timers.begin(); it != timers.end(); ++it)
      if (it->timer == t) {
        it->timer->release();
        timers.erase(it);
        return vst3::kResultOk;
      }
    return vst3::kInvalidArgument;
  }

  void RunFor(int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
      auto wake = end;
      for (const Timer& t : timers) wake = std::min(wake, t.next);
      std::vector<pollfd> fds;
      for (const Handler& h : handlers) fds.push_back({h.fd, POLLIN, 0});
      const int timeout = static_cast<int>(std::max<int64_t>(
          0, std::chrono::duration_cast<std::chrono::milliseconds>(wake - Clock::now()).count()));
      if (poll(fds.data(), fds.size(), timeout) > 0)
        for (size_t i = 0; i < fds.size() && i < handlers.size(); ++i)
          if (fds[i].revents & POLLIN) handlers[i].handler->onFDIsSet(handlers[i].fd);
      const auto now = Clock::now();
      for (size_t i = 0; i < timers.size(); ++i)
        if (timers[i].next <= now) {
          timers[i].next = now + timers[i].interval;
          timers[i].timer->onTimer();
        }
    }
  }

  // Runs until `done` holds, or a generous deadline passes (false then).
  bool RunUntil(const std::function<bool()>& done) {
    const auto end = Clock::now() + std::chrono::seconds(20);
    while (!done() && Clock::now() < end) RunFor(10);
    return done();
  }

  struct Handler {
    vst3::linux_ui::IEventHandler* handler;
    int fd;
  };
  struct Timer {
    vst3::linux_ui::ITimerHandler* timer;
    std::chrono::milliseconds interval;
    Clock::time_point next;
  };
  std::vector<Handler> handlers;
  std::vector<Timer> timers;
};

class Frame final : public vst3client::HostObject<vst3::IPlugFrame> {
public:
  explicit Frame(RunLoop& loop) : mLoop(loop) {}
  vst3::tresult queryInterface(const vst3::TUID iid, void** obj) noexcept override {
    if (obj && vst3::linux_ui::IRunLoop::iid.matches(iid)) {
      mLoop.addRef();
      *obj = static_cast<vst3::linux_ui::IRunLoop*>(&mLoop);
      return vst3::kResultOk;
    }
    return QueryOwn(iid, obj);
  }
  vst3::tresult resizeView(vst3::IPlugView*, vst3::ViewRect* size) noexcept override {
    if (size) resized.push_back(*size);
    return vst3::kResultFalse;
  }
  std::vector<vst3::ViewRect> resized;  // every size the view asked for

private:
  RunLoop& mLoop;
};

// A host's context menu: records where it was asked to pop up; no items of its own. It keeps
// its own count so that both kinds of host can be played: one that hands the menu out with a
// reference for the caller, and one that hands it out uncounted and frees it when popup's own
// reference goes (as JUCE's hosting does).
class Menu final : public vst3::IContextMenu {
public:
  explicit Menu(vst3::uint32 refs) : refs(refs) {}
  vst3::tresult queryInterface(const vst3::TUID, void** obj) noexcept override {
    if (obj) *obj = nullptr;
    return vst3::kNoInterface;
  }
  vst3::uint32 addRef() noexcept override {
    misused |= freed;
    return ++refs;
  }
  vst3::uint32 release() noexcept override {
    misused |= freed || refs == 0;
    if (refs > 0 && --refs == 0) freed = true;
    return refs;
  }
  vst3::int32 getItemCount() noexcept override { return 0; }
  vst3::tresult getItem(vst3::int32, Item&, vst3::IContextMenuTarget**) noexcept override {
    return vst3::kResultFalse;
  }
  vst3::tresult addItem(const Item&, vst3::IContextMenuTarget*) noexcept override {
    return vst3::kResultOk;
  }
  vst3::tresult removeItem(const Item&, vst3::IContextMenuTarget*) noexcept override {
    return vst3::kResultOk;
  }
  vst3::tresult popup(vst3::UCoord x, vst3::UCoord y) noexcept override {
    misused |= freed;
    popups.push_back(std::to_string(x) + " " + std::to_string(y));
    addRef();  // the shown menu's own reference, gone at once as nothing is shown
    release();
    return vst3::kResultOk;
  }
  vst3::uint32 refs;
  bool freed = false;
  bool misused = false;  // used or released after it was freed
  std::vector<std::string> popups;
};

// What the host sees of edits made in the editor. With `offersMenu` it is also the host's
// IComponentHandler3 and hands out `menu` (or no menu while that is null).
class Handler final : public EditRecorder, public vst3::IComponentHandler3 {
public:
  vst3::tresult queryInterface(const vst3::TUID iid, void** obj) noexcept override {
    if (obj && offersMenu && vst3::IComponentHandler3::iid.matches(iid)) {
      addRef();
      *obj = static_cast<vst3::IComponentHandler3*>(this);
      return vst3::kResultOk;
    }
    return EditRecorder::queryInterface(iid, obj);
  }
  vst3::uint32 addRef() noexcept override { return EditRecorder::addRef(); }
  vst3::uint32 release() noexcept override { return EditRecorder::release(); }
  vst3::IContextMenu* createContextMenu(vst3::IPlugView* view,
                                        const vst3::ParamID* id) noexcept override {
    menuRequests.push_back({view, id ? std::to_string(*id) : "none"});
    if (menu && countsCallersReference) menu->addRef();
    return menu;
  }
  bool offersMenu = false;
  Menu* menu = nullptr;
  bool countsCallersReference = true;
  std::vector<std::pair<vst3::IPlugView*, std::string>> menuRequests;  // view, parameter id
};

}  // namespace

class EditorInX11 : public HostWindowInX11 {
protected:
  // A press and release at x, y, then time for the editor to take it.
  void Click(int x, int y, unsigned button = 1) {
    XTestFakeMotionEvent(d, DefaultScreen(d), x, y, CurrentTime);
    XTestFakeButtonEvent(d, button, True, CurrentTime);
    XTestFakeButtonEvent(d, button, False, CurrentTime);
    XFlush(d);
    loop.RunFor(150);
  }
  void RightClick(int x, int y) { Click(x, y, 3); }
  // The module's view with `frame`, attached to the host's window and drawn; null on failure.
  vst3::IPlugView* AttachedView(rig::Instance& inst, Frame& frame) {
    vst3::IPlugView* view = inst.controller().createView("editor");
    if (!view) return nullptr;
    if (view->setFrame(&frame) != vst3::kResultOk ||
        view->attached(reinterpret_cast<void*>(host), "X11EmbedWindowID") != vst3::kResultOk) {
      view->release();
      return nullptr;
    }
    loop.RunFor(200);
    return view;
  }

  RunLoop loop;
};

TEST_F(EditorInX11, OpensDrawsAndTakesClicksDragsWheelAndTypedValues) {
  int ev, er, major, minor;
  ASSERT_TRUE(XTestQueryExtension(d, &ev, &er, &major, &minor));

  rig::Instance inst;
  Handler handler;
  ASSERT_EQ(inst.controller().setComponentHandler(&handler), vst3::kResultOk);
  EXPECT_EQ(inst.controller().createView("other"), nullptr);
  vst3::IPlugView* view = inst.controller().createView("editor");
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->isPlatformTypeSupported("X11EmbedWindowID"), vst3::kResultTrue);
  EXPECT_EQ(view->isPlatformTypeSupported("HWND"), vst3::kResultFalse);
  EXPECT_EQ(view->canResize(), vst3::kResultFalse);
  vst3::ViewRect size{};
  ASSERT_EQ(view->getSize(&size), vst3::kResultOk);
  EXPECT_EQ(size.width(), 645);
  EXPECT_EQ(size.height(), 200);

  Frame frame(loop);
  ASSERT_EQ(view->setFrame(&frame), vst3::kResultOk);
  ASSERT_EQ(view->attached(reinterpret_cast<void*>(host), "X11EmbedWindowID"), vst3::kResultOk);
  ASSERT_EQ(loop.handlers.size(), 1u);
  ASSERT_EQ(loop.timers.size(), 1u);
  EXPECT_EQ(loop.timers[0].interval.count(), 40);
  loop.RunFor(300);

  // What the window shows is the offscreen render, pixel for pixel.
  EXPECT_EQ(pixels::CountDifferent(Screenshot(d, host, 0, 0), Offscreen(), Rect{0, 0, 645, 200}),
            0);

  const auto param = [&](int idx) {
    return inst.controller().getParamNormalized(static_cast<vst3::ParamID>(idx));
  };

  // A click on the middle/side switch: one gesture, and the host reads the new value.
  Click(40, 50);
  EXPECT_EQ(handler.Gestures(), (std::vector<std::string>{"begin 0", "perform 0", "end 0"}));
  EXPECT_EQ(handler.last[0], 1.0);
  EXPECT_EQ(param(0), 1.0);
  loop.RunFor(500);  // past the double-click time
  EXPECT_EQ(pixels::CountDifferent(Screenshot(d, host, 0, 0), Offscreen({{ParamMiddleSide, 1.0}}),
                                   Rect{0, 0, 645, 200}),
            0);

  // Drag the attack knob up 64 pixels: a quarter of its travel, one gesture.
  const double attack = param(ParamAttackCh1);
  FakeAttackKnobDrag(d);
  loop.RunFor(200);
  EXPECT_EQ(handler.Gestures(), (std::vector<std::string>{"begin 4", "perform 4", "end 4"}));
  EXPECT_NEAR(param(ParamAttackCh1), attack + 0.25, 1e-12);
  loop.RunFor(500);

  // One wheel notch up on the release knob.
  const double release = param(ParamReleaseCh1);
  Click(253, 40, 4);
  EXPECT_EQ(handler.Gestures(), (std::vector<std::string>{"begin 5", "perform 5", "end 5"}));
  EXPECT_NEAR(param(ParamReleaseCh1), release + 0.01, 1e-12);
  loop.RunFor(500);

  // A typed value: click the threshold's value text, type -12.5 and Enter.
  Click(322, 75);
  for (KeySym k : {XK_minus, XK_1, XK_2, XK_period, XK_5, XK_Return}) {
    const KeyCode code = XKeysymToKeycode(d, k);
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
  }
  XFlush(d);
  loop.RunFor(300);
  EXPECT_EQ(handler.Gestures(),
            (std::vector<std::string>{"begin 6", "end 6", "begin 6", "perform 6", "end 6"}));
  EXPECT_DOUBLE_EQ(
      inst.controller().normalizedParamToPlain(ParamThresholdCh1, param(ParamThresholdCh1)), -12.5);
  loop.RunFor(500);

  // A double click on the attack knob brings back its default.
  XTestFakeMotionEvent(d, DefaultScreen(d), 184, 40, CurrentTime);
  for (int i = 0; i < 2; ++i) {
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
  }
  XFlush(d);
  loop.RunFor(300);
  EXPECT_NEAR(param(ParamAttackCh1), attack, 1e-12);

  // The link switch greys the channel-2 knobs on screen too.
  loop.RunFor(500);
  Click(40, 135);
  loop.RunFor(200);
  EXPECT_EQ(param(ParamLinkChannels), 1.0);
  const double threshold =
      inst.controller().normalizedParamToPlain(ParamThresholdCh1, param(ParamThresholdCh1));
  EXPECT_EQ(pixels::CountDifferent(Screenshot(d, host, 0, 0),
                                   Offscreen({{ParamMiddleSide, 1.0},
                                              {ParamReleaseCh1, param(ParamReleaseCh1)},
                                              {ParamThresholdCh1, param(ParamThresholdCh1)},
                                              {ParamLinkChannels, 1.0}}),
                                   Rect{0, 0, 645, 200}),
            0)
      << threshold;

  EXPECT_EQ(view->removed(), vst3::kResultOk);
  EXPECT_TRUE(loop.handlers.empty());
  EXPECT_TRUE(loop.timers.empty());
  view->release();
  inst.controller().setComponentHandler(nullptr);
}

// Keys pressed while the pointer is over the editor belong to the host (its shortcuts, the
// transport) unless the value entry is open.
TEST_F(EditorInX11, KeysReachTheHostWindowUnlessTheValueEntryIsOpen) {
  XSelectInput(d, host, KeyPressMask);
  XSync(d, False);

  rig::Instance inst;
  vst3::IPlugView* view = inst.controller().createView("editor");
  ASSERT_NE(view, nullptr);
  Frame frame(loop);
  ASSERT_EQ(view->setFrame(&frame), vst3::kResultOk);
  ASSERT_EQ(view->attached(reinterpret_cast<void*>(host), "X11EmbedWindowID"), vst3::kResultOk);
  loop.RunFor(200);
  XSetInputFocus(d, host, RevertToParent, CurrentTime);

  const auto type = [&](KeySym k) {
    const KeyCode code = XKeysymToKeycode(d, k);
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    XFlush(d);
    loop.RunFor(100);
  };
  const auto hostKeys = [&] {
    XSync(d, False);
    int n = 0;
    XEvent e;
    while (XCheckTypedWindowEvent(d, host, KeyPress, &e)) ++n;
    return n;
  };

  // Over the background and over a knob, with no entry open.
  XTestFakeMotionEvent(d, DefaultScreen(d), 300, 150, CurrentTime);
  type(XK_space);
  XTestFakeMotionEvent(d, DefaultScreen(d), 184, 40, CurrentTime);
  type(XK_a);
  EXPECT_EQ(hostKeys(), 2);

  // The open entry takes the typing; once it is closed the host gets its keys again.
  Click(322, 75);
  type(XK_minus);
  type(XK_5);
  EXPECT_EQ(hostKeys(), 0);
  type(XK_Return);
  EXPECT_EQ(hostKeys(), 0);
  EXPECT_DOUBLE_EQ(inst.controller().normalizedParamToPlain(
                       ParamThresholdCh1, inst.controller().getParamNormalized(ParamThresholdCh1)),
                   -5.0);
  XSetInputFocus(d, host, RevertToParent, CurrentTime);
  XTestFakeMotionEvent(d, DefaultScreen(d), 322, 75, CurrentTime);
  type(XK_space);
  EXPECT_EQ(hostKeys(), 1);

  EXPECT_EQ(view->removed(), vst3::kResultOk);
  view->release();
}

// A right press on a bound control is the host's: with IComponentHandler3 its menu opens for
// that parameter at the pointer and the control never sees the press; without one (or when
// the host answers no menu) the press reaches the control as a left press would.
TEST_F(EditorInX11, RightClickOpensTheHostsMenuForTheParameterWhenTheHostOffersOne) {
  rig::Instance inst;
  Handler handler;
  Menu menu(1);  // the test's own reference
  ASSERT_EQ(inst.controller().setComponentHandler(&handler), vst3::kResultOk);
  const vst3::uint32 handlerRefs = handler.Refs();
  vst3::IPlugView* view = inst.controller().createView("editor");
  ASSERT_NE(view, nullptr);
  Frame frame(loop);
  ASSERT_EQ(view->setFrame(&frame), vst3::kResultOk);
  ASSERT_EQ(view->attached(reinterpret_cast<void*>(host), "X11EmbedWindowID"), vst3::kResultOk);
  loop.RunFor(200);

  const auto param = [&](int idx) {
    return inst.controller().getParamNormalized(static_cast<vst3::ParamID>(idx));
  };
  using Requests = std::vector<std::pair<vst3::IPlugView*, std::string>>;
  using Strings = std::vector<std::string>;

  // The host's menu, for the attack knob and for the middle/side switch.
  handler.offersMenu = true;
  handler.menu = &menu;
  const double attack = param(ParamAttackCh1);
  RightClick(184, 40);
  RightClick(40, 50);
  EXPECT_EQ(handler.menuRequests, (Requests{{view, std::to_string(ParamAttackCh1)},
                                            {view, std::to_string(ParamMiddleSide)}}));
  EXPECT_EQ(menu.popups, (Strings{"184 40", "40 50"}));
  EXPECT_TRUE(handler.Gestures().empty());
  EXPECT_EQ(param(ParamAttackCh1), attack);
  EXPECT_EQ(param(ParamMiddleSide), 0.0);
  EXPECT_EQ(menu.refs, 1u);
  EXPECT_FALSE(menu.misused);
  EXPECT_EQ(handler.Refs(), handlerRefs);

  // A host that hands the menu out uncounted: it lives through popup and is freed once.
  Menu uncounted(0);
  handler.menu = &uncounted;
  handler.countsCallersReference = false;
  handler.menuRequests.clear();
  RightClick(184, 40);
  EXPECT_EQ(handler.menuRequests, (Requests{{view, std::to_string(ParamAttackCh1)}}));
  EXPECT_EQ(uncounted.popups, (Strings{"184 40"}));
  EXPECT_TRUE(uncounted.freed);
  EXPECT_FALSE(uncounted.misused);
  EXPECT_TRUE(handler.Gestures().empty());
  handler.countsCallersReference = true;

  // Over the background there is no parameter to ask about.
  handler.menuRequests.clear();
  RightClick(600, 190);
  EXPECT_TRUE(handler.menuRequests.empty());
  EXPECT_TRUE(handler.Gestures().empty());

  // The host answers no menu: the switch toggles as one gesture.
  handler.menu = nullptr;
  RightClick(40, 50);
  EXPECT_EQ(handler.menuRequests, (Requests{{view, std::to_string(ParamMiddleSide)}}));
  EXPECT_EQ(handler.Gestures(), (Strings{"begin 0", "perform 0", "end 0"}));
  EXPECT_EQ(param(ParamMiddleSide), 1.0);

  // No IComponentHandler3 at all: the press reaches the control; nothing is asked.
  handler.menuRequests.clear();
  handler.offersMenu = false;
  handler.menu = &menu;
  RightClick(40, 50);
  EXPECT_TRUE(handler.menuRequests.empty());
  EXPECT_EQ(handler.Gestures(), (Strings{"begin 0", "perform 0", "end 0"}));
  EXPECT_EQ(param(ParamMiddleSide), 0.0);
  EXPECT_EQ(menu.popups.size(), 2u);
  EXPECT_EQ(handler.Refs(), handlerRefs);

  EXPECT_EQ(view->removed(), vst3::kResultOk);
  view->release();
  inst.controller().setComponentHandler(nullptr);
}

// The host's content scale: the view's size, its window, what it shows and where it takes clicks
// follow it, before and while it is attached.
TEST_F(EditorInX11, ContentScaleSizesTheViewAndItsWindowAndMovesTheHitAreas) {
  rig::Instance inst;
  Handler handler;
  ASSERT_EQ(inst.controller().setComponentHandler(&handler), vst3::kResultOk);
  vst3::IPlugView* view = inst.controller().createView("editor");
  ASSERT_NE(view, nullptr);
  vst3::IPlugViewContentScaleSupport* scale = nullptr;
  ASSERT_EQ(view->queryInterface(vst3::IPlugViewContentScaleSupport::iid.tuid(),
                                 reinterpret_cast<void**>(&scale)),
            vst3::kResultOk);
  EXPECT_EQ(scale->setContentScaleFactor(0.5f), vst3::kInvalidArgument);
  EXPECT_EQ(scale->setContentScaleFactor(NAN), vst3::kInvalidArgument);
  EXPECT_EQ(scale->setContentScaleFactor(2.0f), vst3::kResultTrue);
  vst3::ViewRect size{};
  ASSERT_EQ(view->getSize(&size), vst3::kResultOk);
  EXPECT_EQ(size.width(), 1290);
  EXPECT_EQ(size.height(), 400);
  vst3::ViewRect wrong{0, 0, 645, 200}, right{0, 0, 1290, 400};
  EXPECT_EQ(view->onSize(&wrong), vst3::kResultFalse);
  EXPECT_EQ(view->onSize(&right), vst3::kResultOk);
  EXPECT_EQ(view->checkSizeConstraint(&wrong), vst3::kResultOk);
  EXPECT_EQ(wrong.width(), 1290);
  EXPECT_EQ(wrong.height(), 400);

  Frame frame(loop);
  ASSERT_EQ(view->setFrame(&frame), vst3::kResultOk);
  ASSERT_EQ(view->attached(reinterpret_cast<void*>(host), "X11EmbedWindowID"), vst3::kResultOk);
  loop.RunFor(300);
  EXPECT_TRUE(frame.resized.empty());  // the host asked for the size it got
  EXPECT_EQ(pixels::CountDifferent(Screenshot(d, host, 0, 0, 1290, 400), Offscreen({}, 2.0),
                                   Rect{0, 0, 1290, 400}),
            0);

  // At 1.5 while attached: the view asks its frame for the new size, and the window has it.
  EXPECT_EQ(scale->setContentScaleFactor(1.5f), vst3::kResultTrue);
  ASSERT_EQ(frame.resized.size(), 1u);
  EXPECT_EQ(frame.resized[0].width(), 968);
  EXPECT_EQ(frame.resized[0].height(), 300);
  loop.RunFor(300);
  Window root, parent, *children = nullptr;
  unsigned n = 0;
  ASSERT_TRUE(XQueryTree(d, host, &root, &parent, &children, &n));
  ASSERT_EQ(n, 1u);
  XWindowAttributes a{};
  XGetWindowAttributes(d, children[0], &a);
  XFree(children);
  EXPECT_EQ(a.width, 968);
  EXPECT_EQ(a.height, 300);
  EXPECT_EQ(pixels::CountDifferent(Screenshot(d, host, 0, 0, 968, 300), Offscreen({}, 1.5),
                                   Rect{0, 0, 968, 300}),
            0);

  // The middle/side switch is at (25, 36) to (78, 68) in editor pixels: 1.5 times that on screen.
  Click(36, 53);  // left of and above it
  EXPECT_TRUE(handler.Gestures().empty());
  Click(60, 75);
  EXPECT_EQ(handler.Gestures(), (std::vector<std::string>{"begin 0", "perform 0", "end 0"}));
  loop.RunFor(500);

  EXPECT_EQ(view->removed(), vst3::kResultOk);
  scale->release();
  view->release();
  inst.controller().setComponentHandler(nullptr);
}

// Without a scale from the host the view takes GDK_SCALE when it is a whole number from 1 to 4.
TEST(DesktopScale, GdkScaleWhenItIsAWholeNumberInRange) {
  const struct {
    const char* value;
    double scale;
  } cases[] = {{"2", 2.0}, {"1", 1.0},   {"4", 4.0}, {"1.5", 1.0},  {"5", 1.0},
               {"0", 1.0}, {"two", 1.0}, {"", 1.0},  {nullptr, 1.0}};
  for (const auto& c : cases) {
    if (c.value)
      setenv("GDK_SCALE", c.value, 1);
    else
      unsetenv("GDK_SCALE");
    EXPECT_EQ(X11EditorWindow::DesktopScale(), c.scale) << (c.value ? c.value : "unset");
  }
  setenv("GDK_SCALE", "2", 1);
  rig::Instance inst;
  vst3::IPlugView* view = inst.controller().createView("editor");
  ASSERT_NE(view, nullptr);
  vst3::ViewRect size{};
  ASSERT_EQ(view->getSize(&size), vst3::kResultOk);
  EXPECT_EQ(size.width(), 1290);
  EXPECT_EQ(size.height(), 400);
  view->release();
  unsetenv("GDK_SCALE");
}

namespace {

// The host's own X error handler, which must hear of no error our requests cause.
int gHostErrors = 0;
int CountHostError(Display*, XErrorEvent*) {
  ++gHostErrors;
  return 0;
}

// A window id no client has.
constexpr unsigned long kStaleWindow = 0x7fffffff;

}  // namespace

// A stale or foreign window id: attached fails cleanly, nothing stays registered, the host's
// error handler is not called and is still the one installed; a good parent works afterwards.
TEST_F(EditorInX11, AttachingToAnInvalidParentFailsWithoutAnErrorReachingTheHost) {
  gHostErrors = 0;
  const XErrorHandler before = XSetErrorHandler(CountHostError);
  rig::Instance inst;
  vst3::IPlugView* view = inst.controller().createView("editor");
  ASSERT_NE(view, nullptr);
  Frame frame(loop);
  ASSERT_EQ(view->setFrame(&frame), vst3::kResultOk);
  EXPECT_EQ(view->attached(reinterpret_cast<void*>(kStaleWindow), "X11EmbedWindowID"),
            vst3::kResultFalse);
  EXPECT_TRUE(loop.handlers.empty());
  EXPECT_TRUE(loop.timers.empty());
  EXPECT_EQ(view->removed(), vst3::kResultFalse);  // never attached
  EXPECT_EQ(gHostErrors, 0);
  EXPECT_EQ(XSetErrorHandler(CountHostError), &CountHostError);

  ASSERT_EQ(view->attached(reinterpret_cast<void*>(host), "X11EmbedWindowID"), vst3::kResultOk);
  loop.RunFor(200);
  EXPECT_EQ(pixels::CountDifferent(Screenshot(d, host, 0, 0), Offscreen(), Rect{0, 0, 645, 200}),
            0);
  EXPECT_EQ(view->removed(), vst3::kResultOk);
  view->release();
  EXPECT_EQ(gHostErrors, 0);
  XSetErrorHandler(before);
}

// A host that destroys its window before removed(), as hosts do when a session closes: the run
// loop keeps calling the view meanwhile, removed() releases everything, and the host's error
// handler hears nothing of the requests on the vanished windows.
// The number of windows inside the host's.
unsigned ChildWindows(Display* d, Window w) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &n)) return 0;
  if (children) XFree(children);
  return n;
}

// The host removes the view mid-drag, the button still down: the gesture ends with it, and a
// view attached again takes the next drag as a gesture of its own.
TEST_F(EditorInX11, RemovingTheViewMidDragEndsTheGesture) {
  rig::Instance inst;
  Handler handler;
  ASSERT_EQ(inst.controller().setComponentHandler(&handler), vst3::kResultOk);
  Frame frame(loop);
  vst3::IPlugView* view = AttachedView(inst, frame);
  ASSERT_NE(view, nullptr);
  FakeAttackKnobDragUp(d);
  ASSERT_TRUE(loop.RunUntil([&] { return handler.events.size() >= 2; }));
  EXPECT_EQ(view->removed(), vst3::kResultOk);
  EXPECT_EQ(handler.Gestures(), (std::vector<std::string>{"begin 4", "perform 4", "end 4"}));
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XFlush(d);

  ASSERT_EQ(view->attached(reinterpret_cast<void*>(host), "X11EmbedWindowID"), vst3::kResultOk);
  const std::vector<std::pair<int, double>> shown = {
      {ParamAttackCh1, inst.controller().getParamNormalized(ParamAttackCh1)}};
  ASSERT_TRUE(loop.RunUntil([&] {
    return pixels::CountDifferent(Screenshot(d, host, 0, 0), Offscreen(shown),
                                  Rect{0, 0, 645, 200}) == 0;
  }));
  FakeAttackKnobDrag(d);
  ASSERT_TRUE(
      loop.RunUntil([&] { return !handler.events.empty() && handler.events.back() == "end 4"; }));
  EXPECT_EQ(handler.Gestures(), (std::vector<std::string>{"begin 4", "perform 4", "end 4"}));
  EXPECT_EQ(view->removed(), vst3::kResultOk);
  view->release();
  inst.controller().setComponentHandler(nullptr);
}

// A host that removes the view, and lets it go, from inside the beginEdit or performEdit the
// editor's drag made: the window goes once its event handling has returned, the gesture ends,
// and the run loop has its registrations back.
TEST_F(EditorInX11, SurvivesARemoveInsideAnEditCall) {
  for (const char* during : {"begin", "perform"}) {
    SCOPED_TRACE(during);
    rig::Instance inst;
    Handler handler;
    ASSERT_EQ(inst.controller().setComponentHandler(&handler), vst3::kResultOk);
    Frame frame(loop);
    vst3::IPlugView* view = AttachedView(inst, frame);
    ASSERT_NE(view, nullptr);
    handler.onEdit = [&](const std::string& call) {
      if (call != during || !view) return;
      EXPECT_EQ(view->removed(), vst3::kResultOk);
      view->release();
      view = nullptr;
    };
    FakeAttackKnobDragUp(d);
    EXPECT_TRUE(loop.RunUntil([&] { return view == nullptr; }));
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XFlush(d);
    loop.RunFor(50);
    const std::vector<std::string> gestures = handler.Gestures();
    ASSERT_FALSE(gestures.empty());
    EXPECT_EQ(gestures.front(), "begin 4");
    EXPECT_EQ(gestures.back(), "end 4");
    EXPECT_TRUE(loop.handlers.empty());
    EXPECT_TRUE(loop.timers.empty());
    XSync(d, False);
    EXPECT_EQ(ChildWindows(d, host), 0u);
    handler.onEdit = nullptr;
    inst.controller().setComponentHandler(nullptr);
  }
}

TEST_F(EditorInX11, AParentDestroyedBeforeRemovedIsClosedQuietly) {
  gHostErrors = 0;
  const XErrorHandler before = XSetErrorHandler(CountHostError);
  rig::Instance inst;
  Handler handler;
  ASSERT_EQ(inst.controller().setComponentHandler(&handler), vst3::kResultOk);
  Frame frame(loop);
  vst3::IPlugView* view = AttachedView(inst, frame);
  ASSERT_NE(view, nullptr);
  // The value entry open: the editor holds the keyboard focus it must give back on close.
  Click(322, 75);

  XDestroyWindow(d, host);
  XSync(d, False);
  // The fixture's window for TearDown.
  host = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
  XSync(d, False);

  // The host's run loop runs on for a while, a parameter changes (a redraw is due), the host
  // hands over a key and changes the content scale, all with the window gone.
  ASSERT_EQ(inst.controller().setParamNormalized(ParamAttackCh1, 0.9), vst3::kResultOk);
  loop.RunFor(300);
  view->onKeyDown('5', 0, 0);
  vst3::IPlugViewContentScaleSupport* scale = nullptr;
  ASSERT_EQ(view->queryInterface(vst3::IPlugViewContentScaleSupport::iid.tuid(),
                                 reinterpret_cast<void**>(&scale)),
            vst3::kResultOk);
  EXPECT_EQ(scale->setContentScaleFactor(2.0f), vst3::kResultTrue);
  scale->release();
  loop.RunFor(100);

  EXPECT_EQ(view->removed(), vst3::kResultOk);
  EXPECT_TRUE(loop.handlers.empty());
  EXPECT_TRUE(loop.timers.empty());
  view->release();
  inst.controller().setComponentHandler(nullptr);
  EXPECT_EQ(gHostErrors, 0);
  EXPECT_EQ(XSetErrorHandler(before), &CountHostError);
}

// The trap itself: errors of its own connection stay in it, those of any other connection (the
// host's) still reach the host's handler, and the handler found is the one put back.
TEST_F(EditorInX11, AnErrorTrapKeepsItsConnectionsErrorsAndPassesOnTheHosts) {
  gHostErrors = 0;
  const XErrorHandler before = XSetErrorHandler(CountHostError);
  Display* own = XOpenDisplay(xvfb.Name().c_str());
  ASSERT_NE(own, nullptr);
  {
    X11ErrorTrap trap(own);
    XMapWindow(own, kStaleWindow);
    EXPECT_TRUE(trap.SyncFailed());
    EXPECT_EQ(trap.Errors(), 1);
    EXPECT_EQ(trap.LastErrorCode(), BadWindow);
    {
      X11ErrorTrap inner(own);  // nested: the inner one takes the errors
      XUnmapWindow(own, kStaleWindow);
      EXPECT_TRUE(inner.SyncFailed());
    }
    EXPECT_EQ(trap.Errors(), 1);
    XMapWindow(d, kStaleWindow);  // the host's connection
    XSync(d, False);
    EXPECT_EQ(gHostErrors, 1);
    trap.Clear();
    XMapWindow(own, kStaleWindow);  // answered only by the destructor's sync
  }
  EXPECT_EQ(gHostErrors, 1);
  EXPECT_EQ(XSetErrorHandler(before), &CountHostError);
  XCloseDisplay(own);
}

namespace {

vst3::IPlugViewContentScaleSupport* ScaleOf(vst3::IPlugView* view) {
  void* scale = nullptr;
  if (view->queryInterface(vst3::IPlugViewContentScaleSupport::iid.tuid(), &scale) !=
      vst3::kResultOk)
    return nullptr;
  return static_cast<vst3::IPlugViewContentScaleSupport*>(scale);
}

std::pair<int, int> SizeOf(vst3::IPlugView* view) {
  vst3::ViewRect size{};
  view->getSize(&size);
  return {size.width(), size.height()};
}

}  // namespace

// A second view, made while the first is open at the host's scale 2, leaves the first as it is:
// its size, its window, what it shows and where it takes clicks. The second starts at the scale
// the surface is shown at and says so; a scale of its own applies to it alone.
TEST_F(EditorInX11, ASecondViewLeavesTheOpenViewsScaleAlone) {
  unsetenv("GDK_SCALE");
  rig::Instance inst;
  Handler handler;
  ASSERT_EQ(inst.controller().setComponentHandler(&handler), vst3::kResultOk);
  vst3::IPlugView* first = inst.controller().createView("editor");
  ASSERT_NE(first, nullptr);
  vst3::IPlugViewContentScaleSupport* firstScale = ScaleOf(first);
  ASSERT_NE(firstScale, nullptr);
  ASSERT_EQ(firstScale->setContentScaleFactor(2.0f), vst3::kResultTrue);
  Frame frame(loop);
  ASSERT_EQ(first->setFrame(&frame), vst3::kResultOk);
  ASSERT_EQ(first->attached(reinterpret_cast<void*>(host), "X11EmbedWindowID"), vst3::kResultOk);
  loop.RunFor(200);

  vst3::IPlugView* second = inst.controller().createView("editor");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(SizeOf(first), std::make_pair(1290, 400));
  EXPECT_EQ(SizeOf(second), std::make_pair(1290, 400));  // shares the shown scale
  loop.RunFor(200);
  EXPECT_TRUE(frame.resized.empty());
  EXPECT_EQ(pixels::CountDifferent(Screenshot(d, host, 0, 0, 1290, 400), Offscreen({}, 2.0),
                                   Rect{0, 0, 1290, 400}),
            0);
  // The middle/side switch is at (25, 36) to (78, 68) in editor pixels: twice that on screen.
  Click(40, 50);
  EXPECT_TRUE(handler.Gestures().empty());
  Click(100, 100);
  EXPECT_EQ(handler.Gestures(), (std::vector<std::string>{"begin 0", "perform 0", "end 0"}));
  loop.RunFor(500);

  // The second view's own scale changes its size only.
  vst3::IPlugViewContentScaleSupport* secondScale = ScaleOf(second);
  ASSERT_NE(secondScale, nullptr);
  EXPECT_EQ(secondScale->setContentScaleFactor(1.0f), vst3::kResultTrue);
  EXPECT_EQ(SizeOf(second), std::make_pair(645, 200));
  EXPECT_EQ(SizeOf(first), std::make_pair(1290, 400));
  // Shown beside the first at another scale it cannot be: the one surface has one scale.
  Window other = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 450, 1300, 410, 0, 0, 0);
  XMapWindow(d, other);
  XSync(d, False);
  Frame secondFrame(loop);
  ASSERT_EQ(second->setFrame(&secondFrame), vst3::kResultOk);
  EXPECT_EQ(second->attached(reinterpret_cast<void*>(other), "X11EmbedWindowID"),
            vst3::kResultFalse);
  EXPECT_EQ(SizeOf(first), std::make_pair(1290, 400));
  // At the same scale it can, and then neither view's scale call may resize the other's window.
  EXPECT_EQ(secondScale->setContentScaleFactor(2.0f), vst3::kResultTrue);
  ASSERT_EQ(second->attached(reinterpret_cast<void*>(other), "X11EmbedWindowID"), vst3::kResultOk);
  loop.RunFor(200);
  EXPECT_EQ(firstScale->setContentScaleFactor(1.5f), vst3::kResultFalse);
  EXPECT_EQ(secondScale->setContentScaleFactor(1.0f), vst3::kResultFalse);
  EXPECT_EQ(SizeOf(first), std::make_pair(1290, 400));
  EXPECT_EQ(SizeOf(second), std::make_pair(1290, 400));
  EXPECT_TRUE(frame.resized.empty());
  EXPECT_TRUE(secondFrame.resized.empty());
  EXPECT_EQ(second->removed(), vst3::kResultOk);
  secondScale->release();
  second->release();

  // Alone again, the first view's scale call works as before.
  loop.RunFor(100);
  EXPECT_EQ(pixels::CountDifferent(Screenshot(d, host, 0, 0, 1290, 400),
                                   Offscreen({{ParamMiddleSide, 1.0}}, 2.0), Rect{0, 0, 1290, 400}),
            0);
  EXPECT_EQ(firstScale->setContentScaleFactor(1.5f), vst3::kResultTrue);
  ASSERT_EQ(frame.resized.size(), 1u);
  EXPECT_EQ(frame.resized[0].width(), 968);
  EXPECT_EQ(SizeOf(first), std::make_pair(968, 300));
  EXPECT_EQ(first->removed(), vst3::kResultOk);
  firstScale->release();
  first->release();
  XDestroyWindow(d, other);
  inst.controller().setComponentHandler(nullptr);
}

// Without a window: a view made later does not change the size an earlier one was given.
TEST(ViewScale, ASecondViewDoesNotChangeTheFirstOnesSize) {
  unsetenv("GDK_SCALE");
  rig::Instance inst;
  vst3::IPlugView* first = inst.controller().createView("editor");
  ASSERT_NE(first, nullptr);
  vst3::IPlugViewContentScaleSupport* scale = ScaleOf(first);
  ASSERT_NE(scale, nullptr);
  ASSERT_EQ(scale->setContentScaleFactor(2.0f), vst3::kResultTrue);
  vst3::IPlugView* second = inst.controller().createView("editor");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(SizeOf(first), std::make_pair(1290, 400));
  EXPECT_EQ(SizeOf(second), std::make_pair(645, 200));  // nothing shown: the desktop's scale
  vst3::ViewRect wanted{0, 0, 1290, 400};
  EXPECT_EQ(first->onSize(&wanted), vst3::kResultOk);
  second->release();
  scale->release();
  first->release();
}

// The redraw policy: a drag is shown as soon as its events are handled, without waiting for the
// host's timer, and drawn once for all the events handled together.
// Hosts on a compositing desktop give their plug-in frames a 32-bit visual whose top byte is
// alpha: the editor must be opaque there, every pixel's alpha 0xFF, its colours unchanged.
TEST_F(HostWindowInX11, IsOpaqueInAParentWithAnAlphaChannel) {
  XVisualInfo argb{};
  ASSERT_TRUE(XMatchVisualInfo(d, DefaultScreen(d), 32, TrueColor, &argb))
      << "the X server offers no 32-bit visual";
  XSetWindowAttributes wa{};
  wa.colormap = XCreateColormap(d, DefaultRootWindow(d), argb.visual, AllocNone);
  wa.border_pixel = 0;
  wa.background_pixel = 0;
  const Window frame = XCreateWindow(d, DefaultRootWindow(d), 0, 0, 645, 200, 0, 32, InputOutput,
                                     argb.visual, CWColormap | CWBorderPixel | CWBackPixel, &wa);
  XMapWindow(d, frame);
  XSync(d, False);

  OrtelStereoCompressor plug;
  plug.Initialize();
  X11EditorWindow window(*GetEditor(plug));
  ASSERT_TRUE(window.Open(reinterpret_cast<void*>(frame)));
  const Canvas expected = Offscreen();
  Canvas shown(645, 200);
  uint32_t alphaAnd = 0, alphaOr = 0;
  const auto end = Clock::now() + std::chrono::seconds(20);
  while (Clock::now() < end) {
    window.Tick();
    XSync(d, False);
    XImage* img = XGetImage(d, window.WindowId(), 0, 0, 645, 200, AllPlanes, ZPixmap);
    ASSERT_NE(img, nullptr);
    alphaAnd = 0xFF;
    alphaOr = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 645; ++x) {
        const auto p = static_cast<uint32_t>(XGetPixel(img, x, y));
        shown.Row(y)[x] = p & 0xFFFFFF;
        alphaAnd &= p >> 24;
        alphaOr |= p >> 24;
      }
    XDestroyImage(img);
    if (pixels::CountDifferent(shown, expected, Rect{0, 0, 645, 200}) == 0) break;
  }
  EXPECT_EQ(pixels::CountDifferent(shown, expected, Rect{0, 0, 645, 200}), 0);
  EXPECT_EQ(alphaAnd, 0xFFu);  // every pixel opaque
  EXPECT_EQ(alphaOr, 0xFFu);
  window.Close();
  XDestroyWindow(d, frame);
  XFreeColormap(d, wa.colormap);
}

TEST_F(HostWindowInX11, ADragIsShownAtOnceAndDrawnOncePerBatchOfEvents) {
  CountedEditor e;
  RenderCounter* counter = e.counter;
  X11EditorWindow window(*e.g);
  ASSERT_TRUE(window.Open(reinterpret_cast<void*>(host)));
  EXPECT_GE(window.ConnectionFd(), 0);
  EXPECT_FALSE(window.TicksItself());
  for (int i = 0; i < 10; ++i) {  // mapped and shown
    window.Tick();
    usleep(20000);
  }
  const double attack = e.Attack();
  counter->renders = 0;

  // A press on the attack knob and eight motions up, the button held. Two round trips of the
  // test's connection: the server has handled the fake input and sent the window's connection
  // all its events before the window reads any, so they make one batch.
  FakeAttackKnobDragUp(d);
  XSync(d, False);
  XSync(d, False);
  window.ProcessEvents();  // the connection's descriptor was readable; no tick
  EXPECT_NEAR(e.Attack(), attack + 0.25, 1e-12);
  EXPECT_EQ(counter->renders, 1);
  EXPECT_EQ(
      pixels::CountDifferent(Screenshot(d, host, 0, 0),
                             Offscreen({{ParamAttackCh1, attack + 0.25}}), Rect{0, 0, 645, 200}),
      0);

  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XSync(d, False);
  XSync(d, False);
  window.ProcessEvents();
  EXPECT_LE(counter->renders, 2);
  window.Close();
  EXPECT_FALSE(window.IsOpen());
  EXPECT_EQ(window.ConnectionFd(), -1);
}

// The surface's pixels exist while a window shows them, whichever format opened it; a window
// opened after they were released shows the whole editor.
TEST_F(HostWindowInX11, TheSurfaceHasPixelsOnlyWhileAWindowIsOpen) {
  CountedEditor e;
  X11EditorWindow first(*e.g);
  X11EditorWindow second(*e.g);
  EXPECT_FALSE(e.g->HasView());
  EXPECT_FALSE(first.Open(nullptr));
  EXPECT_FALSE(e.g->HasView());

  ASSERT_TRUE(first.Open(reinterpret_cast<void*>(host)));
  EXPECT_TRUE(e.g->HasView());
  ASSERT_TRUE(second.Open(reinterpret_cast<void*>(host)));
  first.Close();
  EXPECT_TRUE(e.g->HasView());
  second.Close();
  EXPECT_FALSE(e.g->HasView());
  EXPECT_TRUE(e.g->GetCanvas().Pixels().empty());

  ASSERT_TRUE(first.Open(reinterpret_cast<void*>(host)));
  for (int i = 0; i < 10; ++i) {  // mapped and shown
    first.Tick();
    usleep(20000);
  }
  EXPECT_EQ(pixels::CountDifferent(Screenshot(d, host, 0, 0), Offscreen(), Rect{0, 0, 645, 200}),
            0);
  first.Close();
  EXPECT_FALSE(e.g->HasView());
}
