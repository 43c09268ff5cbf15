/*
 * Implements the part of the editor view that does not depend on the platform: lifetime, size and
 * the sharing of one editor surface between views. Sizes are computed on request from the editor's
 * dimensions and this view's scale, so getSize, onSize and checkSizeConstraint agree. The owner's
 * count of attached views decides whether a scale may be taken or changed, and SetAttached keeps
 * this view's share of it.
 */
#include "host/vst3/Vst3PlugView.h"

#include <cstring>

#include "framework/graphics/IGraphics.h"
#include "host/vst3/Vst3Boundary.h"
#include "host/vst3/Vst3Plugin.h"

using namespace vst3;

namespace vst3host {

Vst3PlugView::Vst3PlugView(Vst3Plugin& owner, IGraphics& graphics) noexcept
    : mOwner(owner), mGraphics(graphics), mWindow(CreatePlatformEditorWindow(graphics)) {
  mOwner.addRef();
  // Until the host says otherwise: the scale the surface is shown at if another view shows it
  // now, else the desktop's own setting. The surface itself is left alone until attached.
  Guarded(
      [&] { mScale = mOwner.AttachedViews() > 0 ? mGraphics.Scale() : PlatformDesktopScale(); });
}

Vst3PlugView::~Vst3PlugView() {
  Detach();
  // Comes after Detach, which still reaches the owner through SetAttached; this release may be the
  // last one.
  mOwner.release();
}

tresult Vst3PlugView::queryInterface(const TUID iid, void** obj) noexcept {
  if (!obj) return kInvalidArgument;
  *obj = nullptr;
  // Each cast names its interface because the bases sit at different addresses; FUnknown is
  // answered through IPlugView, so that identity stays the same.
  if (FUnknown::iid.matches(iid) || IPlugView::iid.matches(iid))
    *obj = static_cast<IPlugView*>(this);
  else if (IPlugViewContentScaleSupport::iid.matches(iid))
    *obj = static_cast<IPlugViewContentScaleSupport*>(this);
  else if (void* platform = PlatformInterface(iid))
    *obj = platform;
  else
    return kNoInterface;
  addRef();
  return kResultOk;
}

uint32 Vst3PlugView::addRef() noexcept {
  return mRefCount.Add();
}

uint32 Vst3PlugView::release() noexcept {
  return mRefCount.Release(this);
}

int Vst3PlugView::Width() const noexcept {
  return IGraphics::DevicePixels(mGraphics.EditorWidth(), mScale);
}

int Vst3PlugView::Height() const noexcept {
  return IGraphics::DevicePixels(mGraphics.EditorHeight(), mScale);
}

void Vst3PlugView::SetAttached(bool attached) noexcept {
  // Detach also runs on views that were never attached; without this check the owner's count would
  // drop too far.
  if (attached == mAttached) return;
  mAttached = attached;
  mOwner.CountAttachedView(attached ? 1 : -1);
}

bool Vst3PlugView::TakeSurface() {
  // Leaves this view out if it is already counted: a count of 2 with this one attached means one
  // other.
  const int others = mOwner.AttachedViews() - (mAttached ? 1 : 0);
  if (others > 0 && mGraphics.Scale() != mScale) return false;
  mGraphics.SetScale(mScale);
  return true;
}

tresult Vst3PlugView::removed() noexcept {
  if (!IsAttached()) return kResultFalse;
  Detach();
  return kResultOk;
}

tresult Vst3PlugView::onWheel(float) noexcept {
  return kResultFalse;
}  // the window's own events carry the wheel

tresult Vst3PlugView::onKeyUp(char16, int16, int16) noexcept {
  return kResultFalse;
}

tresult Vst3PlugView::getSize(ViewRect* size) noexcept {
  if (!size) return kInvalidArgument;
  *size = ViewRect{0, 0, Width(), Height()};
  return kResultOk;
}

tresult Vst3PlugView::onSize(ViewRect* newSize) noexcept {
  if (!newSize) return kInvalidArgument;
  return newSize->width() == Width() && newSize->height() == Height() ? kResultOk : kResultFalse;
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
  // Keeps the top left corner: at scale 1, a rectangle starting at 10, 20 ends at 655, 220.
  rect->right = rect->left + Width();
  rect->bottom = rect->top + Height();
  return kResultOk;
}

tresult Vst3PlugView::setContentScaleFactor(ScaleFactor factor) noexcept {
  // Written as a negated range so that NaN is refused too.
  if (!(factor >= 1.0f && factor <= IGraphics::kMaxScale)) return kInvalidArgument;
  return GuardedResult([&] {
    const double scale = factor;
    // Precedes the check for other views, so repeating the current scale succeeds even beside
    // them.
    if (scale == mScale) return kResultTrue;
    if (!IsAttached()) {
      mScale = scale;  // the surface follows when this view is attached
      return kResultTrue;
    }
    // The surface is shown by another view too: its window must not change under it.
    if (mOwner.AttachedViews() > 1) return kResultFalse;
    // Set before the size is computed, since Width and Height read it.
    mScale = scale;
    mWindow->SetScale(scale);
    ViewRect size{0, 0, Width(), Height()};
    if (mFrame) mFrame->resizeView(this, &size);
    return kResultTrue;
  });
}

}  // namespace vst3host
