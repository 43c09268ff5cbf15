#pragma once

#include <atomic>
#include <memory>

#include "framework/graphics/EditorWindow.h"
#include "host/vst3/Vst3RefCount.h"
#include "host/vst3/abi/view.h"

class IGraphics;

// The editor's view: a fixed 645 x 200 child of the host's window times the content scale. On
// Linux ("X11EmbedWindowID") the host's run loop drives it (a handler on the X connection and a
// 25 Hz timer); on Windows ("HWND") the window has its own timer and gets its messages from the
// host's message loop, so the run-loop handlers are never registered there. The platform half
// is in Vst3PlugView_linux.cpp / Vst3PlugView_win.cpp.
// Each view has a content scale of its own: its size is the fixed size times that scale, and
// only a scale call on this view changes it. The instance has one editor surface, which every
// attached view shows: a view created while another is attached starts at that one's scale
// (and getSize says so); one at another scale cannot be attached beside it, and a scale call
// that would resize another attached view's window is refused.
// Each method's line names the thread the host may call it on, as in Vst3Plugin.h; none throws.
namespace vst3host {

class Vst3Plugin;

class Vst3PlugView final : public vst3::IPlugView,
                           public vst3::IPlugViewContentScaleSupport,
                           public vst3::linux_ui::IEventHandler,
                           public vst3::linux_ui::ITimerHandler {
public:
  // Keeps a reference on `owner` (the plug-in object) for as long as the view lives. The new
  // view holds one reference.
  Vst3PlugView(Vst3Plugin& owner, IGraphics& graphics) noexcept;
  ~Vst3PlugView();
  Vst3PlugView(const Vst3PlugView&) = delete;
  Vst3PlugView& operator=(const Vst3PlugView&) = delete;

  // [any] kNoInterface for anything but the view, its scale support and, on Linux, its two
  // run-loop handlers.
  vst3::tresult queryInterface(const vst3::TUID iid, void** obj) noexcept override;
  // [any]
  vst3::uint32 addRef() noexcept override;
  // [any] The last release closes the window and lets go of the plug-in object.
  vst3::uint32 release() noexcept override;

  // [main] kResultTrue for the platform's type only: "X11EmbedWindowID" or "HWND".
  vst3::tresult isPlatformTypeSupported(vst3::FIDString type) noexcept override;
  // [main] kResultFalse when already attached, without a usable window, on Linux without the
  // frame's run loop, or while another view of the instance is attached at another scale.
  vst3::tresult attached(void* parent, vst3::FIDString type) noexcept override;
  // [main] kResultFalse when not attached.
  vst3::tresult removed() noexcept override;
  // [main] kResultFalse: the window's own events carry the wheel.
  vst3::tresult onWheel(float distance) noexcept override;
  // [main] kResultTrue when the editor used the key.
  vst3::tresult onKeyDown(vst3::char16 key, vst3::int16 keyCode,
                          vst3::int16 modifiers) noexcept override;
  // [main] kResultFalse.
  vst3::tresult onKeyUp(vst3::char16 key, vst3::int16 keyCode,
                        vst3::int16 modifiers) noexcept override;
  // [main] The fixed size times the content scale.
  vst3::tresult getSize(vst3::ViewRect* size) noexcept override;
  // [main] kResultFalse for any size but the scaled fixed one.
  vst3::tresult onSize(vst3::ViewRect* newSize) noexcept override;
  // [main] Losing focus closes the value entry.
  vst3::tresult onFocus(vst3::TBool state) noexcept override;
  // [main] The frame is not owned.
  vst3::tresult setFrame(vst3::IPlugFrame* frame) noexcept override;
  // [main] kResultFalse.
  vst3::tresult canResize() noexcept override;
  // [main] Corrects the rectangle to the scaled fixed size.
  vst3::tresult checkSizeConstraint(vst3::ViewRect* rect) noexcept override;

  // [main] 1 to 4 device pixels per view pixel (outside: kInvalidArgument). A new scale resizes
  // the view to 645 x 200 times the scale, asking the frame when attached; kResultTrue. While
  // another view of the instance is attached too, kResultFalse for a new scale.
  vst3::tresult setContentScaleFactor(ScaleFactor factor) noexcept override;

  // [main] The X connection has events (Linux only).
  void onFDIsSet(vst3::linux_ui::FileDescriptor fd) noexcept override;
  // [main] 25 times a second: redraw what changed (Linux only; Windows has the window's timer).
  void onTimer() noexcept override;

  bool IsAttached() const noexcept { return mAttached; }

private:
  class InputScope;
  void Detach() noexcept;
  void SetAttached(bool attached) noexcept;  // counted in the plug-in object's attached views
  // Sets the editor surface to this view's scale for attaching; false when another attached
  // view shows it at another one.
  bool TakeSurface();
  int Width() const noexcept;  // this view's size, device pixels
  int Height() const noexcept;
  // The platform's interfaces beyond IPlugView; null when `iid` is none of them.
  void* PlatformInterface(const vst3::TUID iid) noexcept;

  RefCount mRefCount;
  Vst3Plugin& mOwner;
  IGraphics& mGraphics;
  std::unique_ptr<EditorWindow> mWindow;         // the platform's, through the format-free contract
  double mScale = 1.0;                           // this view's content scale
  vst3::IPlugFrame* mFrame = nullptr;            // not owned, as the host keeps it
  vst3::linux_ui::IRunLoop* mRunLoop = nullptr;  // Linux: with a reference while attached
  bool mAttached = false;
};

}  // namespace vst3host
