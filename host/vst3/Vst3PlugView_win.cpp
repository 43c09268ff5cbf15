// The Windows half of the editor's view ("HWND"): a Win32 child window of the host's window,
// with its own timer; the host's message loop delivers its messages. The Linux run-loop
// handlers the class also carries are never registered here.
#include <cstring>
#include <functional>

#include "framework/graphics/IGraphics.h"
#include "host/vst3/Vst3Boundary.h"
#include "host/vst3/Vst3PlugView.h"
#include "host/vst3/Vst3PlugViewInput.h"

using namespace vst3;

namespace vst3host {

void* Vst3PlugView::PlatformInterface(const TUID) noexcept {
  return nullptr;
}

tresult Vst3PlugView::isPlatformTypeSupported(FIDString type) noexcept {
  return type && std::strcmp(type, kPlatformTypeHWND) == 0 ? kResultTrue : kResultFalse;
}

tresult Vst3PlugView::attached(void* parent, FIDString type) noexcept {
  if (!parent || isPlatformTypeSupported(type) != kResultTrue) return kInvalidArgument;
  if (IsAttached()) return kResultFalse;
  const tresult r = GuardedResult([&] {
    // Input handled by the window's procedure counts as this view's, so that a right press asks
    // the host for a menu on this view.
    mWindow->SetInputScope([this](const std::function<void()>& handle) {
      InputScope input(*this);
      handle();
    });
    if (!TakeSurface() || !mWindow->Open(parent)) return kResultFalse;
    SetAttached(true);
    return kResultOk;
  });
  if (r != kResultOk) Detach();
  return r;
}

void Vst3PlugView::Detach() noexcept {
  Guarded([&] { mWindow->Close(); });
  SetAttached(false);
}

tresult Vst3PlugView::onKeyDown(char16 key, int16 keyCode, int16) noexcept {
  return Guarded(kResultFalse, [&] {
    if (!IsAttached()) return kResultFalse;
    InputScope input(*this);
    return mWindow->HostKey(EditorKeyOf(keyCode), key) ? kResultTrue : kResultFalse;
  });
}

void Vst3PlugView::onFDIsSet(linux_ui::FileDescriptor) noexcept {}

void Vst3PlugView::onTimer() noexcept {}

}  // namespace vst3host
