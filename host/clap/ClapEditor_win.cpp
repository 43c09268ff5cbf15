// The Windows half of the editor: a Win32 child window of the host's window with its own timer;
// the host's message loop delivers its messages, so the run-loop callbacks have nothing to do.
#include <cstring>

#include "host/clap/ClapEditor.h"

namespace claphost {

bool ClapEditor::SetParent(const clap::window& parent) {
  if (mOpen || parent.api == nullptr || std::strcmp(parent.api, kEditorApi) != 0 ||
      parent.win32 == nullptr)
    return false;
  if (!mWindow.Open(parent.win32)) return false;
  mOpen = true;
  return true;
}

void ClapEditor::Close() {
  mWindow.Close();
  mOpen = false;
}

void ClapEditor::OnFd(int) {}

void ClapEditor::OnTimer(clap::id) {}

}  // namespace claphost
