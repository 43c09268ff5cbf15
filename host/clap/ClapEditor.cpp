#include "host/clap/ClapEditor.h"

#include <cstdint>
#include <cstring>

#include "framework/graphics/IGraphics.h"

namespace claphost {
namespace {

// The host's window as the platform's window takes it; null when the host named none.
void* NativeParent(const clap::window& parent) {
#if defined(_WIN32)
  return parent.win32;
#else
  return reinterpret_cast<void*>(static_cast<std::uintptr_t>(parent.x11));
#endif
}

}  // namespace

ClapEditor::ClapEditor(IGraphics& graphics, const clap::host* host)
    : mGraphics(graphics), mHost(host), mWindow(CreatePlatformEditorWindow(graphics)) {
  // Until the host says otherwise, the desktop's own setting.
  mWindow->SetScale(PlatformDesktopScale());
}

ClapEditor::~ClapEditor() {
  Close();
}

bool ClapEditor::IsApiSupported(const char* api, bool isFloating) {
  return !isFloating && api != nullptr && std::strcmp(api, kEditorApi) == 0;
}

bool ClapEditor::SetScale(double scale) {
  if (!(scale >= 1.0 && scale <= IGraphics::kMaxScale)) return false;
  if (scale == mGraphics.Scale()) return true;
  mWindow->SetScale(scale);
  if (mOpen) {
    if (const auto* gui = HostExtension<clap::host_gui>(clap::kExtGui); gui && gui->request_resize)
      gui->request_resize(mHost, Width(), Height());
  }
  return true;
}

std::uint32_t ClapEditor::Width() const {
  return static_cast<std::uint32_t>(mGraphics.Width());
}

std::uint32_t ClapEditor::Height() const {
  return static_cast<std::uint32_t>(mGraphics.Height());
}

bool ClapEditor::SetParent(const clap::window& parent) {
  if (mOpen || parent.api == nullptr || std::strcmp(parent.api, kEditorApi) != 0 ||
      NativeParent(parent) == nullptr)
    return false;
  // A window without a timer of its own would never draw without the host's.
  const auto* timers = HostExtension<clap::host_timer_support>(clap::kExtTimerSupport);
  const bool needsTimer = !mWindow->TicksItself();
  if (needsTimer && (timers == nullptr || timers->register_timer == nullptr ||
                     timers->unregister_timer == nullptr))
    return false;
  if (!mWindow->Open(NativeParent(parent))) return false;
  mOpen = true;
  mConnectionFailed = false;
  if (needsTimer && !StartTimer()) {
    Close();
    return false;
  }
  const auto* fds = HostExtension<clap::host_posix_fd_support>(clap::kExtPosixFdSupport);
  const int fd = mWindow->ConnectionFd();
  if (fds && fds->register_fd && fds->unregister_fd && fd >= 0 &&
      fds->register_fd(mHost, fd, clap::kPosixFdRead))
    mFd = fd;
  if (needsTimer) mWindow->Tick();
  return true;
}

bool ClapEditor::StartTimer() {
  const auto* timers = HostExtension<clap::host_timer_support>(clap::kExtTimerSupport);
  clap::id timer = clap::kInvalidId;
  if (timers == nullptr || timers->register_timer == nullptr ||
      !timers->register_timer(mHost, IGraphics::kTickIntervalMs, &timer))
    return false;
  mTimer = timer;
  return true;
}

void ClapEditor::StopTimer() {
  if (mTimer == clap::kInvalidId) return;
  if (const auto* timers = HostExtension<clap::host_timer_support>(clap::kExtTimerSupport);
      timers && timers->unregister_timer)
    timers->unregister_timer(mHost, mTimer);
  mTimer = clap::kInvalidId;
}

bool ClapEditor::Show() {
  if (!mOpen) return false;
  if (mConnectionFailed) return true;  // nothing to show it with
  mWindow->Show();
  if (!mWindow->TicksItself() && mTimer == clap::kInvalidId) {
    if (!StartTimer()) return false;
    mWindow->Tick();  // what changed while hidden, at once
  }
  return true;
}

bool ClapEditor::Hide() {
  if (!mOpen) return false;
  // A hidden editor costs the host nothing: no tick, no round trip to the X server.
  StopTimer();
  if (!mConnectionFailed) mWindow->Hide();
  return true;
}

void ClapEditor::Close() {
  StopTimer();
  if (mFd >= 0) {
    if (const auto* fds = HostExtension<clap::host_posix_fd_support>(clap::kExtPosixFdSupport))
      fds->unregister_fd(mHost, mFd);
    mFd = -1;
  }
  mWindow->Close();
  mOpen = false;
}

void ClapEditor::OnFd(int fd, std::uint32_t flags) {
  if (!mOpen || fd != mFd) return;
  if (flags & clap::kPosixFdError) {
    // Reading a broken connection would end in Xlib's fatal error handler, and a descriptor
    // left registered would keep the host's loop waking: let go of both the descriptor and the
    // tick, which reads the same connection.
    mConnectionFailed = true;
    if (const auto* fds = HostExtension<clap::host_posix_fd_support>(clap::kExtPosixFdSupport);
        fds && fds->unregister_fd)
      fds->unregister_fd(mHost, mFd);
    mFd = -1;
    StopTimer();
    return;
  }
  mWindow->ProcessEvents();
}

void ClapEditor::OnTimer(clap::id timerId) {
  if (mOpen && timerId == mTimer) mWindow->Tick();  // drains pending events first
}

}  // namespace claphost
