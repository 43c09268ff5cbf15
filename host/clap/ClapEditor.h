#pragma once

#include <cstdint>
#include <memory>

#include "framework/graphics/EditorWindow.h"
#include "host/clap/abi/ext.h"

class IGraphics;

// The editor behind the gui extension: the plug-in's editor window embedded in the host's, at
// its fixed size times the scale the host sets. A window that does not tick itself (X11) is
// driven by the host's run loop through timer-support (required: the tick redraws and handles
// what the X connection queued) and posix-fd-support when the host offers it (events as they
// arrive); one that does (Win32) has its own timer and the host's message loop. Everything
// here runs on the host's main thread.
namespace claphost {

#if defined(_WIN32)
inline constexpr const char* kEditorApi = clap::kWindowApiWin32;
#else
inline constexpr const char* kEditorApi = clap::kWindowApiX11;
#endif

class ClapEditor {
public:
  ClapEditor(IGraphics& graphics, const clap::host* host);
  ~ClapEditor();
  ClapEditor(const ClapEditor&) = delete;
  ClapEditor& operator=(const ClapEditor&) = delete;

  // Embedded windows of the platform's kind only.
  static bool IsApiSupported(const char* api, bool isFloating);

  // 1 to 4 device pixels per editor pixel; an open window follows, asking the host to resize.
  bool SetScale(double scale);
  std::uint32_t Width() const;
  std::uint32_t Height() const;
  // False when already embedded, for another kind of window, or (Linux) without the host's
  // timer; a failure leaves nothing open or registered.
  bool SetParent(const clap::window& parent);
  // While the host hides the editor it is unmapped and its tick stops (the host's timer is
  // given back); Show resumes both. False without an open window.
  bool Show();
  bool Hide();
  // The window's connection has events (or, with kPosixFdError, has failed: the editor then
  // stops reading it and stands still until destroyed); a host timer is due.
  void OnFd(int fd, std::uint32_t flags);
  void OnTimer(clap::id timerId);

private:
  void Close();
  bool StartTimer();
  void StopTimer();
  template <class Extension>
  const Extension* HostExtension(const char* id) const;

  IGraphics& mGraphics;
  const clap::host* mHost;
  std::unique_ptr<EditorWindow> mWindow;
  bool mOpen = false;
  bool mConnectionFailed = false;
  int mFd = -1;                        // registered with the host
  clap::id mTimer = clap::kInvalidId;  // registered with the host
};

template <class Extension>
const Extension* ClapEditor::HostExtension(const char* id) const {
  if (mHost == nullptr || mHost->get_extension == nullptr) return nullptr;
  return static_cast<const Extension*>(mHost->get_extension(mHost, id));
}

}  // namespace claphost
