#include "host/vst3/Vst3PlugView.h"

#include <cstring>

#include "framework/graphics/IGraphics.h"
#include "host/vst3/Vst3Boundary.h"
#include "host/vst3/Vst3Plugin.h"

using namespace vst3;

namespace vst3host {

// Marks this view as the one handling input while the window processes its events, so that a
// right press asks the host for a menu on this view.
class Vst3PlugView::InputScope {
public:
  explicit InputScope(Vst3PlugView& view) noexcept
      : mOwner(view.mOwner), mPrevious(mOwner.ExchangeInputView(static_cast<IPlugView*>(&view))) {}
  ~InputScope() { mOwner.ExchangeInputView(mPrevious); }
  InputScope(const InputScope&) = delete;
  InputScope& operator=(const InputScope&) = delete;

private:
  Vst3Plugin& mOwner;
  IPlugView* mPrevious;
};

Vst3PlugView::Vst3PlugView(Vst3Plugin& owner, IGraphics& graphics) noexcept
    : mOwner(owner), mGraphics(graphics), mWindow(graphics) {
  mOwner.addRef();
  // Until the host says otherwise, the desktop's own setting.
  Guarded([&] { mGraphics.SetScale(X11EditorWindow::DesktopScale()); });
}

Vst3PlugView::~Vst3PlugView() {
  Detach();
  mOwner.release();
}

tresult Vst3PlugView::queryInterface(const TUID iid, void** obj) noexcept {
  if (!obj) return kInvalidArgument;
  *obj = nullptr;
  if (FUnknown::iid.matches(iid) || IPlugView::iid.matches(iid))
    *obj = static_cast<IPlugView*>(this);
  else if (IPlugViewContentScaleSupport::iid.matches(iid))
    *obj = static_cast<IPlugViewContentScaleSupport*>(this);
  else if (linux_ui::IEventHandler::iid.matches(iid))
    *obj = static_cast<linux_ui::IEventHandler*>(this);
  else if (linux_ui::ITimerHandler::iid.matches(iid))
    *obj = static_cast<linux_ui::ITimerHandler*>(this);
  else
    return kNoInterface;
  addRef();
  return kResultOk;
}

uint32 Vst3PlugView::addRef() noexcept {
  return mRefCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32 Vst3PlugView::release() noexcept {
  const uint32 left = mRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) delete this;
  return left;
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
    if (!mWindow.Open(reinterpret_cast<unsigned long>(parent))) return kResultFalse;
    if (mRunLoop->registerEventHandler(this, mWindow.ConnectionFd()) != kResultOk ||
        mRunLoop->registerTimer(this, IGraphics::kTickIntervalMs) != kResultOk)
      return kResultFalse;
    InputScope input(*this);
    mWindow.Tick();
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
    mWindow.Close();
    if (mRunLoop) mRunLoop->release();
  });
  mRunLoop = nullptr;
}

tresult Vst3PlugView::removed() noexcept {
  if (!IsAttached()) return kResultFalse;
  Detach();
  return kResultOk;
}

tresult Vst3PlugView::onWheel(float) noexcept {
  return kResultFalse;
}  // the window's own events carry the wheel

tresult Vst3PlugView::onKeyDown(char16 key, int16 keyCode, int16) noexcept {
  return Guarded(kResultFalse, [&] {
    return IsAttached() && mWindow.HostKey(key, keyCode) ? kResultTrue : kResultFalse;
  });
}

tresult Vst3PlugView::onKeyUp(char16, int16, int16) noexcept {
  return kResultFalse;
}

tresult Vst3PlugView::getSize(ViewRect* size) noexcept {
  if (!size) return kInvalidArgument;
  *size = ViewRect{0, 0, mGraphics.Width(), mGraphics.Height()};
  return kResultOk;
}

tresult Vst3PlugView::onSize(ViewRect* newSize) noexcept {
  if (!newSize) return kInvalidArgument;
  return newSize->width() == mGraphics.Width() && newSize->height() == mGraphics.Height()
             ? kResultOk
             : kResultFalse;
}

tresult Vst3PlugView::onFocus(TBool state) noexcept {
  Guarded([&] {
    if (!state) mGraphics.OnFocusLost();
  });
  return kResultOk;
}

tresult Vst3PlugView::setFrame(IPlugFrame* frame) noexcept {
  mFrame = frame;
  return kResultOk;
}

tresult Vst3PlugView::canResize() noexcept {
  return kResultFalse;
}

tresult Vst3PlugView::checkSizeConstraint(ViewRect* rect) noexcept {
  if (!rect) return kInvalidArgument;
  rect->right = rect->left + mGraphics.Width();
  rect->bottom = rect->top + mGraphics.Height();
  return kResultOk;
}

tresult Vst3PlugView::setContentScaleFactor(ScaleFactor factor) noexcept {
  if (!(factor >= 1.0f && factor <= IGraphics::kMaxScale)) return kInvalidArgument;
  return GuardedResult([&] {
    if (static_cast<double>(factor) == mGraphics.Scale()) return kResultTrue;
    mGraphics.SetScale(factor);
    if (IsAttached()) {
      mWindow.Resize();
      ViewRect size{0, 0, mGraphics.Width(), mGraphics.Height()};
      if (mFrame) mFrame->resizeView(this, &size);
    }
    return kResultTrue;
  });
}

void Vst3PlugView::onFDIsSet(linux_ui::FileDescriptor) noexcept {
  Guarded([&] {
    InputScope input(*this);
    mWindow.ProcessEvents();
  });
}

void Vst3PlugView::onTimer() noexcept {
  Guarded([&] {
    InputScope input(*this);
    mWindow.Tick();  // drains pending events first
  });
}

}  // namespace vst3host
