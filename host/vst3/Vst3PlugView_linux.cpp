// The Linux half of the editor's view: the X11 child window, driven by the host's run loop.
#include <cstring>
#include <functional>

#include "framework/graphics/IGraphics.h"
#include "host/vst3/Vst3Boundary.h"
#include "host/vst3/Vst3PlugView.h"
#include "host/vst3/Vst3PlugViewInput.h"

using namespace vst3;

namespace vst3host {

void* Vst3PlugView::PlatformInterface(const TUID iid) noexcept {
  if (linux_ui::IEventHandler::iid.matches(iid)) return static_cast<linux_ui::IEventHandler*>(this);
  if (linux_ui::ITimerHandler::iid.matches(iid)) return static_cast<linux_ui::ITimerHandler*>(this);
  return nullptr;
}

tresult Vst3PlugView::isPlatformTypeSupported(FIDString type) noexcept {
  return type && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultTrue : kResultFalse;
}

tresult Vst3PlugView::attached(void* parent, FIDString type) noexcept {
  if (!parent || isPlatformTypeSupported(type) != kResultTrue) return kInvalidArgument;
  if (IsAttached()) return kResultFalse;
  const tresult r = GuardedResult([&] {
    // Without the host's run loop nothing would ever draw or answer the mouse.
    void* loop = nullptr;
    if (!mFrame || mFrame->queryInterface(linux_ui::IRunLoop::iid.tuid(), &loop) != kResultOk ||
        !loop)
      return kResultFalse;
    mRunLoop = static_cast<linux_ui::IRunLoop*>(loop);
    SetAttached(true);
    // Input handled by the window counts as this view's, so that a right press asks the host
    // for a menu on this view.
    mWindow->SetInputScope([this](const std::function<void()>& handle) {
      InputScope input(*this);
      handle();
    });
    if (!TakeSurface() || !mWindow->Open(parent)) return kResultFalse;
    if (mRunLoop->registerEventHandler(this, mWindow->ConnectionFd()) != kResultOk ||
        mRunLoop->registerTimer(this, IGraphics::kTickIntervalMs) != kResultOk)
      return kResultFalse;
    mWindow->Tick();
    return kResultOk;
  });
  // Whether refused or thrown, a failure leaves no half-open window or run-loop registration.
  if (r != kResultOk) Detach();
  return r;
}

void Vst3PlugView::Detach() noexcept {
  Guarded([&] {
    if (mRunLoop) {
      mRunLoop->unregisterTimer(this);
      mRunLoop->unregisterEventHandler(this);
    }
    mWindow->Close();
    if (mRunLoop) mRunLoop->release();
  });
  mRunLoop = nullptr;
  SetAttached(false);
}

tresult Vst3PlugView::onKeyDown(char16 key, int16 keyCode, int16) noexcept {
  return Guarded(kResultFalse, [&] {
    return IsAttached() && mWindow->HostKey(EditorKeyOf(keyCode), key) ? kResultTrue : kResultFalse;
  });
}

void Vst3PlugView::onFDIsSet(linux_ui::FileDescriptor) noexcept {
  Guarded([&] { mWindow->ProcessEvents(); });
}

void Vst3PlugView::onTimer() noexcept {
  Guarded([&] { mWindow->Tick(); });  // drains pending events first
}

}  // namespace vst3host
