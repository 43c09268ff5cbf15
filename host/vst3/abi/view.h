// The editor view: IPlugView and the host's IPlugFrame, plus the Linux run
// loop through which a view gets its timer and X connection callbacks.
#pragma once

#include "host/vst3/abi/base.h"

namespace vst3 {

struct ViewRect {
  int32 left;
  int32 top;
  int32 right;
  int32 bottom;

  int32 width() const noexcept { return right - left; }
  int32 height() const noexcept { return bottom - top; }
};
static_assert(sizeof(ViewRect) == 16);
static_assert(offsetof(ViewRect, right) == 8);

// The parent handle attached() gets on Linux is an X11 window id.
constexpr const char* kPlatformTypeX11EmbedWindowID = "X11EmbedWindowID";
// On Windows it is the HWND of the host's window.
constexpr const char* kPlatformTypeHWND = "HWND";

struct IPlugFrame;

struct IPlugView : FUnknown {
  virtual tresult isPlatformTypeSupported(FIDString type) = 0;
  virtual tresult attached(void* parent, FIDString type) = 0;
  virtual tresult removed() = 0;
  virtual tresult onWheel(float distance) = 0;
  virtual tresult onKeyDown(char16 key, int16 keyCode, int16 modifiers) = 0;
  virtual tresult onKeyUp(char16 key, int16 keyCode, int16 modifiers) = 0;
  virtual tresult getSize(ViewRect* size) = 0;
  virtual tresult onSize(ViewRect* newSize) = 0;
  virtual tresult onFocus(TBool state) = 0;
  virtual tresult setFrame(IPlugFrame* frame) = 0;
  virtual tresult canResize() = 0;
  virtual tresult checkSizeConstraint(ViewRect* rect) = 0;

  static constexpr Uid iid = Uid::fromWords(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);
};

// Offered by a view that draws at the host's content scale (device pixels per view pixel). After
// kResultTrue the view's size is scaled and the view asks its frame for it with resizeView.
struct IPlugViewContentScaleSupport : FUnknown {
  using ScaleFactor = float;
  virtual tresult setContentScaleFactor(ScaleFactor factor) = 0;

  static constexpr Uid iid = Uid::fromWords(0x65ED9690, 0x8AC44525, 0x8AADEF7A, 0x72EA703F);
};

struct IPlugFrame : FUnknown {
  virtual tresult resizeView(IPlugView* view, ViewRect* newSize) = 0;

  static constexpr Uid iid = Uid::fromWords(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);
};

namespace linux_ui {

using TimerInterval = uint64;
using FileDescriptor = int;

struct IEventHandler : FUnknown {
  virtual void onFDIsSet(FileDescriptor fd) = 0;

  static constexpr Uid iid = Uid::fromWords(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983);
};

struct ITimerHandler : FUnknown {
  virtual void onTimer() = 0;

  static constexpr Uid iid = Uid::fromWords(0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9);
};

// Obtained from the IPlugFrame with queryInterface.
struct IRunLoop : FUnknown {
  virtual tresult registerEventHandler(IEventHandler* handler, FileDescriptor fd) = 0;
  virtual tresult unregisterEventHandler(IEventHandler* handler) = 0;
  virtual tresult registerTimer(ITimerHandler* handler, TimerInterval milliseconds) = 0;
  virtual tresult unregisterTimer(ITimerHandler* handler) = 0;

  static constexpr Uid iid = Uid::fromWords(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389);
};

}  // namespace linux_ui

}  // namespace vst3
