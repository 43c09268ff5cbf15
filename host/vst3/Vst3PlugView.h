#pragma once

#include <atomic>

#include "framework/graphics/X11EditorWindow.h"
#include "host/vst3/abi/view.h"

class IGraphics;

// The editor's view for Linux hosts ("X11EmbedWindowID"): a fixed 645 x 200 child of the host's
// window, driven by the host's run loop (a handler on the X connection and a 25 Hz timer).
// Every method runs on the host's UI thread.
namespace vst3host {

class Vst3Plugin;

class Vst3PlugView final : public vst3::IPlugView,
                           public vst3::linux_ui::IEventHandler,
                           public vst3::linux_ui::ITimerHandler {
public:
  // Keeps a reference on `owner` (the plug-in object) for as long as the view lives. The new
  // view holds one reference.
  Vst3PlugView(Vst3Plugin& owner, IGraphics& graphics) noexcept;
  ~Vst3PlugView();
  Vst3PlugView(const Vst3PlugView&) = delete;
  Vst3PlugView& operator=(const Vst3PlugView&) = delete;

  vst3::tresult queryInterface(const vst3::TUID iid, void** obj) noexcept override;
  vst3::uint32 addRef() noexcept override;
  vst3::uint32 release() noexcept override;

  vst3::tresult isPlatformTypeSupported(vst3::FIDString type) noexcept override;
  vst3::tresult attached(void* parent, vst3::FIDString type) noexcept override;
  vst3::tresult removed() noexcept override;
  vst3::tresult onWheel(float distance) noexcept override;
  vst3::tresult onKeyDown(vst3::char16 key, vst3::int16 keyCode,
                          vst3::int16 modifiers) noexcept override;
  vst3::tresult onKeyUp(vst3::char16 key, vst3::int16 keyCode,
                        vst3::int16 modifiers) noexcept override;
  vst3::tresult getSize(vst3::ViewRect* size) noexcept override;
  vst3::tresult onSize(vst3::ViewRect* newSize) noexcept override;
  vst3::tresult onFocus(vst3::TBool state) noexcept override;
  vst3::tresult setFrame(vst3::IPlugFrame* frame) noexcept override;
  vst3::tresult canResize() noexcept override;
  vst3::tresult checkSizeConstraint(vst3::ViewRect* rect) noexcept override;

  void onFDIsSet(vst3::linux_ui::FileDescriptor fd) noexcept override;
  void onTimer() noexcept override;

  bool IsAttached() const noexcept { return mRunLoop != nullptr; }

private:
  class InputScope;
  void Detach() noexcept;

  std::atomic<vst3::uint32> mRefCount{1};
  Vst3Plugin& mOwner;
  IGraphics& mGraphics;
  X11EditorWindow mWindow;
  vst3::IPlugFrame* mFrame = nullptr;            // not owned, as the host keeps it
  vst3::linux_ui::IRunLoop* mRunLoop = nullptr;  // with a reference while attached
};

}  // namespace vst3host
