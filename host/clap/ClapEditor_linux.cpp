// The Linux half of the editor: an X11 child window driven by the host's run loop.
#include <cstring>

#include "framework/graphics/IGraphics.h"
#include "host/clap/ClapEditor.h"

namespace claphost {

bool ClapEditor::SetParent(const clap::window& parent) {
  if (mOpen || parent.api == nullptr || std::strcmp(parent.api, kEditorApi) != 0 || parent.x11 == 0)
    return false;
  // Without the host's timer nothing would ever draw.
  const auto* timers = HostExtension<clap::host_timer_support>(clap::kExtTimerSupport);
  if (timers == nullptr || timers->register_timer == nullptr || timers->unregister_timer == nullptr)
    return false;
  if (!mWindow.Open(parent.x11)) return false;
  mOpen = true;
  clap::id timer = clap::kInvalidId;
  if (!timers->register_timer(mHost, IGraphics::kTickIntervalMs, &timer)) {
    Close();
    return false;
  }
  mTimer = timer;
  const auto* fds = HostExtension<clap::host_posix_fd_support>(clap::kExtPosixFdSupport);
  const int fd = mWindow.ConnectionFd();
  if (fds && fds->register_fd && fds->unregister_fd && fd >= 0 &&
      fds->register_fd(mHost, fd, clap::kPosixFdRead))
    mFd = fd;
  mWindow.Tick();
  return true;
}

void ClapEditor::Close() {
  if (mTimer != clap::kInvalidId) {
    if (const auto* timers = HostExtension<clap::host_timer_support>(clap::kExtTimerSupport))
      timers->unregister_timer(mHost, mTimer);
    mTimer = clap::kInvalidId;
  }
  if (mFd >= 0) {
    if (const auto* fds = HostExtension<clap::host_posix_fd_support>(clap::kExtPosixFdSupport))
      fds->unregister_fd(mHost, mFd);
    mFd = -1;
  }
  mWindow.Close();
  mOpen = false;
}

void ClapEditor::OnFd(int fd) {
  if (mOpen && fd == mFd) mWindow.ProcessEvents();
}

void ClapEditor::OnTimer(clap::id timerId) {
  if (mOpen && timerId == mTimer) mWindow.Tick();  // drains pending events first
}

}  // namespace claphost
