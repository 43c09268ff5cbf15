// The CLAP editor in a Windows host, under Wine on an X server (xvfb-run): a top-level window of
// the host's, the editor embedded through the gui extension as "win32", messages pumped as a
// host's loop does, real mouse input through SendInput; every edit must come back as parameter
// events with gestures through the next flush.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "ClapRig.h"
#include "plugin/ParameterTable.h"
#include "tests/windows/HostWindow.h"

namespace {

constexpr int kWidth = 645, kHeight = 200;

void PumpOnce() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

class ClapEditorInWin32 : public ::testing::Test {
protected:
  void SetUp() override {
    host = OpenHostWindow(L"OrtelClapEditorTest", kWidth, kHeight);
    ASSERT_NE(host, nullptr);
    PumpOnce();
    inst = std::make_unique<claprig::Instance>(clapHost);
  }
  void TearDown() override {
    inst.reset();
    if (host) DestroyWindow(host);
    PumpOnce();
  }

  // Pumps and flushes until `done` holds, or a generous deadline passes (a failure then).
  std::vector<std::string> EventsWhen(
      const std::function<bool(const std::vector<std::string>&)>& done) {
    std::vector<std::string> events;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done(events) && std::chrono::steady_clock::now() < end) {
      PumpOnce();
      inst->Flush(nullptr, &out);
      for (std::string& e : out.Take())
        if (events.empty() || e != events.back()) events.push_back(std::move(e));
      Sleep(5);
    }
    return events;
  }

  void MoveTo(int x, int y) {
    POINT p{x, y};
    ClientToScreen(editor, &p);
    SetCursorPos(p.x, p.y);
    PumpOnce();
  }
  void Button(bool down) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
    SendInput(1, &in, sizeof in);
    PumpOnce();
  }

  HWND host = nullptr;
  HWND editor = nullptr;
  claprig::Host clapHost;
  std::unique_ptr<claprig::Instance> inst;
  claprig::OutputEvents out;
};

TEST_F(ClapEditorInWin32, EmbedsAndReportsAClickAndADragWithGestures) {
  const clap::plugin_gui& gui = inst->Gui();
  EXPECT_TRUE(gui.is_api_supported(inst->plugin, clap::kWindowApiWin32, false));
  EXPECT_FALSE(gui.is_api_supported(inst->plugin, clap::kWindowApiX11, false));
  EXPECT_EQ(inst->plugin->get_extension(inst->plugin, clap::kExtPosixFdSupport), nullptr);
  ASSERT_TRUE(gui.create(inst->plugin, clap::kWindowApiWin32, false));
  ASSERT_TRUE(gui.set_scale(inst->plugin, 1.0));
  std::uint32_t w = 0, h = 0;
  ASSERT_TRUE(gui.get_size(inst->plugin, &w, &h));
  EXPECT_EQ(w, static_cast<std::uint32_t>(kWidth));
  EXPECT_EQ(h, static_cast<std::uint32_t>(kHeight));
  clap::window parent{};
  parent.api = clap::kWindowApiWin32;
  parent.win32 = host;
  ASSERT_TRUE(gui.set_parent(inst->plugin, &parent));
  EXPECT_TRUE(gui.show(inst->plugin));
  editor = GetWindow(host, GW_CHILD);
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(HasClientSize(editor, kWidth, kHeight));
  EXPECT_TRUE(clapHost.timers.empty());  // the window has its own timer

  // A click on the middle/side switch.
  const std::string ms = std::to_string(ParamMiddleSide);
  MoveTo(40, 50);
  Button(true);
  Button(false);
  EXPECT_EQ(EventsWhen([&](const auto& e) { return !e.empty() && e.back() == "end " + ms; }),
            (std::vector<std::string>{"begin " + ms, "value " + ms, "end " + ms}));
  EXPECT_EQ(out.values[ParamMiddleSide], 1.0);
  EXPECT_GT(clapHost.flushRequests, 0);

  // Drag the attack knob up 64 pixels, the button held throughout.
  const std::string at = std::to_string(ParamAttackCh1);
  MoveTo(184, 68);
  Button(true);
  for (int i = 1; i <= 8; ++i) MoveTo(184, 68 - 8 * i);
  Button(false);
  EXPECT_EQ(EventsWhen([&](const auto& e) { return !e.empty() && e.back() == "end " + at; }),
            (std::vector<std::string>{"begin " + at, "value " + at, "end " + at}));
  EXPECT_GT(out.values[ParamAttackCh1], 10.0);
  EXPECT_EQ(inst->Value(ParamAttackCh1), out.values[ParamAttackCh1]);

  // Hidden with the host's window, shown again with it.
  ASSERT_TRUE(gui.hide(inst->plugin));
  EXPECT_FALSE(IsWindowVisible(editor));
  ASSERT_TRUE(gui.show(inst->plugin));
  EXPECT_TRUE(IsWindowVisible(editor));
  EXPECT_TRUE(clapHost.timers.empty());

  // A new scale resizes the child window.
  ASSERT_TRUE(gui.set_scale(inst->plugin, 2.0));
  EXPECT_TRUE(HasClientSize(editor, 2 * kWidth, 2 * kHeight));
  EXPECT_EQ(clapHost.resizeRequests, (std::vector<std::uint32_t>{2 * kWidth, 2 * kHeight}));
  gui.destroy(inst->plugin);
  EXPECT_FALSE(IsWindow(editor));
}

// The host destroys the editor mid-drag, the button held: between two messages, or from inside
// the request_flush that the press's begin (1) or the drag's first value (2) asked for. The
// gesture ends either way, and the window goes.
TEST_F(ClapEditorInWin32, DestroyedMidDragEndsTheGestureEvenFromInsideAFlushRequest) {
  const clap::plugin_gui& gui = inst->Gui();
  const std::string at = std::to_string(ParamAttackCh1);
  for (const int destroyAt : {0, 1, 2}) {
    SCOPED_TRACE(destroyAt);
    ASSERT_TRUE(gui.create(inst->plugin, clap::kWindowApiWin32, false));
    ASSERT_TRUE(gui.set_scale(inst->plugin, 1.0));
    clap::window parent{};
    parent.api = clap::kWindowApiWin32;
    parent.win32 = host;
    ASSERT_TRUE(gui.set_parent(inst->plugin, &parent));
    editor = GetWindow(host, GW_CHILD);
    ASSERT_NE(editor, nullptr);
    POINT knob{184, 68};
    ClientToScreen(editor, &knob);
    bool open = true;
    int requests = 0;
    clapHost.onFlushRequest = [&] {
      if (destroyAt == 0 || ++requests != destroyAt) return;
      gui.destroy(inst->plugin);
      open = false;
    };
    const auto moveTo = [&](int y) {
      SetCursorPos(knob.x, knob.y + y);
      PumpOnce();
    };
    moveTo(0);
    Button(true);
    std::vector<std::string> events;
    for (int i = 1; i <= 8 && open; ++i) moveTo(-8 * i);
    if (open) {
      events = EventsWhen([](const auto& e) { return e.size() >= 2; });
      gui.destroy(inst->plugin);
      open = false;
    }
    clapHost.onFlushRequest = nullptr;
    Button(false);
    inst->Flush(nullptr, &out);
    for (std::string& e : out.Take())
      if (events.empty() || e != events.back()) events.push_back(std::move(e));
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), "begin " + at);
    EXPECT_EQ(events.back(), "end " + at);
    EXPECT_FALSE(IsWindow(editor));
  }
}

}  // namespace
