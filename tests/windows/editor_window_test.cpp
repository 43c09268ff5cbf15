// The editor in a Windows host, under Wine on an X server (xvfb-run): a top-level window of the
// host's, the module's view attached with "HWND", messages pumped as a host's loop does, the
// window's pixels read back, and real mouse input through SendInput.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "framework/graphics/Canvas.h"
#include "framework/graphics/IGraphics.h"
#include "framework/graphics/Win32EditorWindow.h"
#include "host/vst3/abi/view.h"
#include "plugin/OrtelStereoCompressor.h"
#include "tests/editor/CountedEditor.h"
#include "tests/editor/OffscreenEditor.h"
#include "tests/host/EditRecorder.h"
#include "tests/host/Vst3Rig.h"
#include "tests/windows/HostWindow.h"

namespace {

constexpr int kWidth = 645, kHeight = 200;

// Runs the thread's message loop for a while, as the host's would.
void Pump(int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(5);
  }
}

// What the window shows, read from its device context.
Canvas Screenshot(HWND window) {
  Canvas c(kWidth, kHeight);
  HDC screen = GetDC(window);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = kWidth;
  info.bmiHeader.biHeight = -kHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, kWidth, kHeight, screen, 0, 0, SRCCOPY);
  GdiFlush();
  const auto* px = static_cast<const uint32_t*>(bits);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) c.Row(y)[x] = px[y * kWidth + x] & 0xFFFFFF;
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(window, screen);
  return c;
}

int CountDifferent(const Canvas& a, const Canvas& b) {
  int n = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) n += a.Pixel(x, y) != b.Pixel(x, y);
  return n;
}

using Handler = EditRecorder;

// The host's own top-level window with a client area the editor's size.
class EditorInWin32 : public ::testing::Test {
protected:
  void SetUp() override {
    host = OpenHostWindow(L"OrtelEditorTest", kWidth, kHeight);
    ASSERT_NE(host, nullptr);
    Pump(200);
  }
  void TearDown() override {
    if (host) DestroyWindow(host);
    Pump(50);
  }

  // Screen position of a point of the editor.
  POINT At(int x, int y) {
    POINT p{x, y};
    ClientToScreen(editor, &p);
    return p;
  }
  void MoveTo(int x, int y) {
    const POINT p = At(x, y);
    SetCursorPos(p.x, p.y);
    Pump(20);
  }
  void Button(bool down) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
    SendInput(1, &in, sizeof in);
    Pump(30);
  }

  void Type(WORD key) {
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_KEYBOARD;
    in[0].ki.wVk = in[1].ki.wVk = key;
    in[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, in, sizeof in[0]);
    Pump(30);
  }

  HWND host = nullptr;
  HWND editor = nullptr;
};

TEST_F(EditorInWin32, DrawsTheOffscreenPicturesAndTurnsInputIntoHostEdits) {
  rig::Instance inst;
  Handler handler;
  ASSERT_EQ(inst.controller().setComponentHandler(&handler), vst3::kResultOk);
  vst3::IPlugView* view = inst.controller().createView("editor");
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->isPlatformTypeSupported("HWND"), vst3::kResultTrue);
  EXPECT_EQ(view->isPlatformTypeSupported("X11EmbedWindowID"), vst3::kResultFalse);

  ASSERT_EQ(view->attached(host, "HWND"), vst3::kResultOk);
  editor = GetWindow(host, GW_CHILD);
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(HasClientSize(editor, kWidth, kHeight));
  Pump(300);

  // The bitmaps, the value texts and all: the window shows the offscreen render exactly.
  EXPECT_EQ(CountDifferent(Screenshot(editor), Offscreen()), 0);

  const auto param = [&](int idx) {
    return inst.controller().getParamNormalized(static_cast<vst3::ParamID>(idx));
  };

  // A click on the middle/side switch: one gesture, and the host reads the new value.
  MoveTo(40, 50);
  Button(true);
  Button(false);
  Pump(100);
  EXPECT_EQ(handler.Gestures(), (std::vector<std::string>{"begin 0", "perform 0", "end 0"}));
  EXPECT_EQ(param(ParamMiddleSide), 1.0);
  Pump(600);  // past the double-click time

  // Drag the attack knob up 64 pixels, the button held throughout: a quarter of its travel.
  const double attack = param(ParamAttackCh1);
  MoveTo(184, 68);
  Button(true);
  for (int i = 1; i <= 8; ++i) MoveTo(184, 68 - 8 * i);
  Button(false);
  Pump(100);
  EXPECT_EQ(handler.Gestures(), (std::vector<std::string>{"begin 4", "perform 4", "end 4"}));
  EXPECT_NEAR(param(ParamAttackCh1), attack + 0.25, 1e-12);

  // A typed value: a click on the threshold's value text takes the keyboard for the entry.
  Pump(600);
  MoveTo(322, 75);
  Button(true);
  Button(false);
  EXPECT_EQ(GetFocus(), editor);
  for (const WORD key :
       {WORD{VK_OEM_MINUS}, WORD{'1'}, WORD{'2'}, WORD{VK_OEM_PERIOD}, WORD{'5'}, WORD{VK_RETURN}})
    Type(key);
  Pump(100);
  EXPECT_EQ(handler.Gestures(),
            (std::vector<std::string>{"begin 6", "end 6", "begin 6", "perform 6", "end 6"}));
  EXPECT_DOUBLE_EQ(
      inst.controller().normalizedParamToPlain(ParamThresholdCh1, param(ParamThresholdCh1)), -12.5);
  EXPECT_NE(GetFocus(), editor);  // given back once the entry closed

  // The timer has redrawn what changed.
  Pump(200);
  EXPECT_EQ(CountDifferent(Screenshot(editor),
                           Offscreen({{ParamMiddleSide, 1.0},
                                      {ParamAttackCh1, attack + 0.25},
                                      {ParamThresholdCh1, param(ParamThresholdCh1)}})),
            0);

  // A host's content scale resizes the child window with the surface, and back.
  void* scaling = nullptr;
  ASSERT_EQ(view->queryInterface(vst3::IPlugViewContentScaleSupport::iid.tuid(), &scaling),
            vst3::kResultOk);
  auto* scale = static_cast<vst3::IPlugViewContentScaleSupport*>(scaling);
  EXPECT_EQ(scale->setContentScaleFactor(2.0f), vst3::kResultTrue);
  EXPECT_TRUE(HasClientSize(editor, 2 * kWidth, 2 * kHeight));
  EXPECT_EQ(scale->setContentScaleFactor(1.0f), vst3::kResultTrue);
  EXPECT_TRUE(HasClientSize(editor, kWidth, kHeight));
  scale->release();

  EXPECT_EQ(view->removed(), vst3::kResultOk);
  EXPECT_FALSE(IsWindow(editor));
  view->release();
  inst.controller().setComponentHandler(nullptr);
}

// The redraw policy, as on X11: a drag is shown once the messages queued are handled, without
// waiting for the window's timer, and drawn once for all of them, not once a message.
TEST_F(EditorInWin32, ADragIsShownAtOnceAndDrawnOncePerBatchOfMessages) {
  CountedEditor e;
  RenderCounter* counter = e.counter;
  Win32EditorWindow window(*e.g);
  ASSERT_TRUE(window.Open(host));
  EXPECT_EQ(window.ConnectionFd(), -1);
  EXPECT_TRUE(window.TicksItself());
  editor = static_cast<HWND>(window.NativeWindow());
  ASSERT_NE(editor, nullptr);
  Pump(200);
  const double attack = e.Attack();
  counter->renders = 0;

  // A press on the attack knob and eight motions up, all queued before any is handled, as a
  // fast drag arrives; then the queue handled as a host's loop does, up to the paint that
  // follows once it is empty (a timer message could only come after that paint).
  PostMessageW(editor, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(184, 68));
  for (int i = 1; i <= 8; ++i)
    PostMessageW(editor, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(184, 68 - 8 * i));
  MSG msg;
  bool painted = false;
  while (!painted && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    painted = msg.message == WM_PAINT && msg.hwnd == editor;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  EXPECT_TRUE(painted);
  EXPECT_NEAR(e.Attack(), attack + 0.25, 1e-12);
  EXPECT_EQ(counter->renders, 1);
  EXPECT_EQ(CountDifferent(Screenshot(editor), Offscreen({{ParamAttackCh1, attack + 0.25}})), 0);

  PostMessageW(editor, WM_LBUTTONUP, 0, MAKELPARAM(184, 4));
  Pump(50);
  window.Close();
  EXPECT_FALSE(IsWindow(editor));
  editor = nullptr;
}

// The surface's pixels exist while a window shows them; a window opened after they were
// released shows the whole editor.
TEST_F(EditorInWin32, TheSurfaceHasPixelsOnlyWhileAWindowIsOpen) {
  CountedEditor e;
  Win32EditorWindow first(*e.g);
  Win32EditorWindow second(*e.g);
  EXPECT_FALSE(e.g->HasView());
  EXPECT_FALSE(first.Open(nullptr));
  EXPECT_FALSE(e.g->HasView());

  ASSERT_TRUE(first.Open(host));
  EXPECT_TRUE(e.g->HasView());
  ASSERT_TRUE(second.Open(host));
  first.Close();
  EXPECT_TRUE(e.g->HasView());
  second.Close();
  EXPECT_FALSE(e.g->HasView());
  EXPECT_TRUE(e.g->GetCanvas().Pixels().empty());

  ASSERT_TRUE(first.Open(host));
  editor = static_cast<HWND>(first.NativeWindow());
  Pump(200);
  EXPECT_EQ(CountDifferent(Screenshot(editor), Offscreen()), 0);
  first.Close();
  EXPECT_FALSE(e.g->HasView());
  editor = nullptr;
}
}  // namespace
